// Turns the chosen populations of a VCF or BCF file into the engine's data: the alleles seen
// at each site recoded 0, 1, 2, ..., allele copies counted per source, genotype codes of the
// mixture individuals. Shares the data model, the file texts and the writer of the GENEPOP
// import.
#pragma once

#include <string>
#include <vector>

#include "genepop/Convert.h"
#include "genepop/Selection.h"
#include "genepop/Text.h"

namespace vcfimport {

using genepop::ImportError;

// sample<TAB>population lines; '#' starts a comment line.
struct PopMap {
    std::string file;
    std::vector<std::string> samples, populations;  // one entry per line, in file order
};
PopMap ReadPopMap(const std::string& path);
PopMap ParsePopMap(const std::string& text, const std::string& file);

struct Request {
    std::string input;       // VCF or BCF, plain or bgzipped
    PopMap popmap;
    std::string mixture;     // population
    std::vector<std::string> sources;  // populations in engine order; empty: the factor table's
    std::vector<double> g1, g2;
    bool haveFactors = false;
    genepop::FactorTable factors;  // column "population"
    std::string regions, targets;  // htslib region lists or BED files; empty: none
    double minMaf = 0.0;           // sites below are left out
    double maxMissing = 1.0;       // sites with a larger share of incomplete calls are left out
    bool skipBadSites = false;     // skip, instead of refusing, non-diploid or too-allelic sites
};

// One kept site: where it is and which VCF alleles became which engine codes.
struct Site {
    std::string chrom, id;
    long long pos = 0;                  // 1-based
    std::vector<int> vcfIndex;          // by engine code
    std::vector<std::string> alleles;   // by engine code
};

struct Result {
    genepop::EngineData data;  // sources with labels, G1, G2, counts; mixture codes
    std::vector<Site> sites;
    long long records = 0;           // records read (after the region filter)
    long long monomorphic = 0;       // left out: fewer than two alleles in the chosen samples
    long long belowMaf = 0;
    long long tooMissing = 0;
    long long badSites = 0;          // skipped with skipBadSites
    std::vector<std::string> warnings;
};

// Whether htslib reads the file as VCF or BCF (plain or compressed).
bool IsVcfFile(const std::string& path);
// The sample columns of the file's header, in order; throws ImportError.
std::vector<std::string> SampleNames(const std::string& path);

// Reads and converts; throws ImportError naming the file, the record and what was expected.
Result Convert(const Request& request);

// chromosome,position,id,vcf_allele_index,allele,engine_code
std::string AllelesTableText(const Result& r);

}  // namespace vcfimport
