/*
 * Renders a SimulatedData as the text of the output files and writes them under the scenario's
 * folder. Each text function builds one file's contents as a string, using Append for printf-style
 * formatting, and reads only the data and its scenario, so calling it again gives the same text.
 * WriteFiles collects all the texts first and only then writes them one after another. VcfText
 * alone draws random numbers, from its own generator seeded from the scenario seed.
 */
#include "simulate/Writers.h"

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

namespace orvsim {

namespace {

// printf onto a string: the data files use C formats the engine's scanf reads back exactly.
void Append(std::string& out, const char* format, ...)
{
    // vsnprintf reports the full length n but writes at most sizeof buffer - 1 characters, so a
    // piece longer than 511 characters is cut to what fits; an n of 0 or a negative error code
    // appends nothing.
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n > 0) out.append(buffer, static_cast<size_t>(std::min<int>(n, sizeof buffer - 1)));
}

// Numbers are separated by single spaces, and the line always ends with a newline, even for an
// empty list.
void AppendList(std::string& out, const std::vector<double>& v, const char* format = "%.10g")
{
    for (size_t k = 0; k < v.size(); ++k) {
        if (k > 0) out += ' ';
        Append(out, format, v[k]);
    }
    out += '\n';
}

// Sum of squared frequencies; 1 minus it is the expected heterozygosity used in the truth tables,
// e.g. frequencies 0.5 and 0.5 give 0.5, so heterozygosity 0.5.
double Homozygosity(const std::vector<double>& p)
{
    double h = 0.0;
    for (double v : p) h += v * v;
    return h;
}

}  // namespace

// Header lines are skipped by position only; each stays well below the reader's 499 characters.
std::string SourceFileText(const SimulatedData& d)
{
    const Scenario& sc = d.scenario;
    std::string out;
    Append(out, "source data written by orvanta-simulate, seed %llu\n", static_cast<unsigned long long>(sc.seed));
    Append(out, "%d %d\n", sc.sources, sc.loci);
    out += "G1 of each source\n";
    AppendList(out, d.g1);
    out += "one line per source; per locus: label, value, number of alleles, allele counts, number of genes\n";
    for (int s = 0; s < sc.sources; ++s) {
        for (int l = 0; l < sc.loci; ++l) {
            const std::vector<int>& c = d.counts[s][l];
            // Each locus block is the label, the fixed value 0, the allele count, the counts and
            // the gene total, with a space before every block but the first, e.g. "1 0 3 10 5 85
            // 100" for three alleles from 50 individuals.
            Append(out, "%s%d 0 %d", l > 0 ? " " : "", l + 1, static_cast<int>(c.size()));
            for (int v : c) Append(out, " %d", v);
            Append(out, " %d", 2 * d.sample_individuals[s]);
        }
        // Nothing after the last value: the reader's short line read takes only the line end.
        out += '\n';
    }
    return out;
}

std::string MixtureFileText(const SimulatedData& d)
{
    const Scenario& sc = d.scenario;
    std::string out;
    Append(out, "mixture data written by orvanta-simulate, seed %llu, generation %s\n",
           static_cast<unsigned long long>(sc.seed), sc.generation == 1 ? "F1" : "F0");
    out += "G2 of each source, then the number of mixture individuals\n";
    AppendList(out, d.g2);
    Append(out, "%d\n", sc.mixture);
    out += "one line per individual: label, then per locus the genotype a*100+b (9999 missing)\n";
    // Individuals are labelled 1, 2, ... in the order of d.genotype, and each row holds one
    // genotype per locus.
    for (size_t i = 0; i < d.genotype.size(); ++i) {
        Append(out, "%d", static_cast<int>(i) + 1);
        for (int g : d.genotype[i]) Append(out, " %d", g);
        out += '\n';
    }
    return out;
}

std::string TruthFileText(const SimulatedData& d)
{
    const Scenario& sc = d.scenario;
    const int n = sc.sources, loci = sc.loci;
    std::string out;
    out += "# orvanta-simulate truth: the values used to make the data files\n";
    Append(out, "seed %llu\n", static_cast<unsigned long long>(sc.seed));
    Append(out, "generation %s\n", sc.generation == 1 ? "F1" : "F0");
    if (sc.generation == 0) out += "# F0: every individual is a colonist; w is fixed at 1\n";
    // For F0 the written w is 1, not the scenario's w, which applies only to F1.
    Append(out, "w %.10g\n", sc.generation == 1 ? sc.w : 1.0);
    Append(out, "sources %d\nloci %d\nmixture %d\n", n, loci, sc.mixture);
    Append(out, "alleles %d-%d\nsample_size %d-%d\n", sc.alleles.lo, sc.alleles.hi, sc.sample_size.lo,
           sc.sample_size.hi);
    Append(out, "fst %.10g\n", sc.fst);
    Append(out, "missing_rate %.10g\nmissing_genotypes %d\n", sc.missing, d.missing_genotypes);
    int same = 0;
    std::vector<double> share(n, 0.0);
    // Each mixture individual's two parent sources each get half a share, so parents 2 and 2 add 1
    // to source 2, while parents 0 and 2 add 0.5 to each; dividing by the mixture size below gives
    // each source's realised share.
    for (const auto& p : d.parents) {
        same += p[0] == p[1];
        share[p[0]] += 0.5;
        share[p[1]] += 0.5;
    }
    Append(out, "same_source_parents %d\n", same);
    if (d.x_from_model) {
        out += "composition model\n";
        Append(out, "coefficients %.10g %.10g %.10g %.10g\n", sc.coef[0], sc.coef[1], sc.coef[2], sc.coef[3]);
        Append(out, "alpha_variance %.10g\n", sc.alpha_variance);
        const int model = ModelNumberOf(sc.coef);
        // A model number of 0 or less is written as "none".
        if (model > 0) Append(out, "model %d\n", model);
        else out += "model none\n";
    } else {
        out += "composition given\n";
    }
    out += "x";
    for (double v : d.x) Append(out, " %.10g", v);
    out += '\n';

    out += "#\n# source G1 G2 mu AlphaX x sample_individuals parent_share mean_heterozygosity\n";
    for (int s = 0; s < n; ++s) {
        double het = 0.0;
        // Sums expected heterozygosity over this source's loci; it is divided by the number of
        // loci when printed.
        for (int l = 0; l < loci; ++l) het += 1.0 - Homozygosity(d.freq[s][l]);
        Append(out, "source %d %.10g %.10g", s + 1, d.g1[s], d.g2[s]);
        // mu and AlphaX exist only when x came from the model; a given x prints dashes in their
        // columns so the table keeps its width.
        if (d.x_from_model) Append(out, " %.10g %.10g", d.mu[s], d.alphax[s]);
        else out += " - -";
        // With no mixture individuals the parent share is written as 0 instead of dividing by
        // zero.
        Append(out, " %.10g %d %.10g %.6f\n", d.x[s], d.sample_individuals[s],
               sc.mixture > 0 ? share[s] / sc.mixture : 0.0, het / loci);
    }

    out += "#\n# locus alleles ancestral_heterozygosity fst_realised\n";
    for (int l = 0; l < loci; ++l) {
        const int k = d.num_alleles[l];
        std::vector<double> mean(k, 0.0);
        double hs = 0.0;
        for (int s = 0; s < n; ++s) {
            hs += 1.0 - Homozygosity(d.freq[s][l]);
            // mean collects the unweighted average frequency of each allele over the sources.
            for (int a = 0; a < k; ++a) mean[a] += d.freq[s][l][a] / n;
        }
        hs /= n;
        const double ht = 1.0 - Homozygosity(mean);
        // fst_realised is (HT - HS) / HT, with HT taken from the mean frequencies and HS the mean
        // within-source heterozygosity; e.g. two sources fixed for different alleles give HS 0, HT
        // 0.5 and so 1. A locus with HT 0 is written as 0.
        Append(out, "locus %d %d %.6f %.6f\n", l + 1, k, 1.0 - Homozygosity(d.ancestral[l]),
               ht > 0.0 ? (ht - hs) / ht : 0.0);
    }

    out += "#\n# freq source locus p_0 ... p_(K-1): the true allele frequencies\n";
    for (int s = 0; s < n; ++s)
        for (int l = 0; l < loci; ++l) {
            Append(out, "freq %d %d", s + 1, l + 1);
            for (double v : d.freq[s][l]) Append(out, " %.6g", v);
            out += '\n';
        }
    return out;
}

namespace {

std::string AlleleName(int k)
{
    static const char letters[] = "ACGT";
    std::string name;
    // Names alleles in bijective base 4 over A, C, G, T, taking k + 1 as the number: 0 gives A, 3
    // gives T, 4 gives AA, 5 gives AC. Each step prepends the letter at (n - 1) % 4 and continues
    // with (n - 1) / 4.
    for (int n = k + 1; n > 0; n = (n - 1) / 4) name.insert(name.begin(), letters[(n - 1) % 4]);
    return name;
}

}  // namespace

// Writes the header, one sample column per sampled source individual and then one per mixture
// individual, then one record per locus; the pairing generator is seeded from the scenario seed,
// so a given seed always gives the same VCF.
std::string VcfText(const SimulatedData& d)
{
    const Scenario& sc = d.scenario;
    // A stream of its own: the pairing draws leave every other file as it is.
    Rng rng(sc.seed ^ 0x9E3779B97F4A7C15ull);
    std::string out = "##fileformat=VCFv4.2\n";
    Append(out, "##source=orvanta-simulate, seed %llu\n", static_cast<unsigned long long>(sc.seed));
    // Positions are 100, 200, ... one per locus, so a contig of length 100 * loci + 100 holds them
    // all.
    Append(out, "##contig=<ID=sim,length=%lld>\n", 100LL * sc.loci + 100);
    out += "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n";
    out += "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
    for (int s = 0; s < sc.sources; ++s)
        for (int j = 0; j < d.sample_individuals[s]; ++j) Append(out, "\tpop%d_%d", s + 1, j + 1);
    for (int i = 0; i < sc.mixture; ++i) Append(out, "\tcolony_%d", i + 1);
    out += '\n';
    std::vector<int> copies;
    for (int l = 0; l < sc.loci; ++l) {
        const int K = d.num_alleles[l];
        Append(out, "sim\t%d\tL%d\t%s\t", 100 * (l + 1), l + 1, AlleleName(0).c_str());
        // REF is the name of allele 0 and ALT lists the names of alleles 1 to K-1, so the VCF
        // allele indexes equal the allele codes used in the genotypes.
        for (int k = 1; k < K; ++k) out += (k > 1 ? "," : "") + AlleleName(k);
        out += "\t.\tPASS\t.\tGT";
        for (int s = 0; s < sc.sources; ++s) {
            copies.clear();
            const std::vector<int>& c = d.counts[s][l];
            // Each allele k is repeated as often as its count, then the list is shuffled by
            // swapping each position n, from the end down, with a position drawn by
            // rng.UniformInt(0, n).
            for (int k = 0; k < K; ++k) copies.insert(copies.end(), static_cast<size_t>(c[k]), k);
            for (int n = static_cast<int>(copies.size()) - 1; n > 0; --n)
                std::swap(copies[static_cast<size_t>(n)], copies[static_cast<size_t>(rng.UniformInt(0, n))]);
            // Consecutive copies are paired into one genotype each; a last unpaired copy is left
            // out.
            for (size_t j = 0; j + 1 < copies.size(); j += 2) Append(out, "\t%d/%d", copies[j], copies[j + 1]);
        }
        for (int i = 0; i < sc.mixture; ++i) {
            // Mixture genotypes a*100+b are split back into their alleles, e.g. 305 becomes 3/5,
            // and the missing code becomes ./.
            const int g = d.genotype[i][l];
            if (g == kMissingGenotype)
                out += "\t./.";
            else
                Append(out, "\t%d/%d", g / 100, g % 100);
        }
        out += '\n';
    }
    return out;
}

std::string PopMapText(const SimulatedData& d)
{
    const Scenario& sc = d.scenario;
    std::string out;
    for (int s = 0; s < sc.sources; ++s)
        for (int j = 0; j < d.sample_individuals[s]; ++j) Append(out, "pop%d_%d\tpop%d\n", s + 1, j + 1, s + 1);
    for (int i = 0; i < sc.mixture; ++i) Append(out, "colony_%d\tcolony\n", i + 1);
    return out;
}

std::string FactorsText(const SimulatedData& d)
{
    std::string out = "population,G1,G2\n";
    // The header columns population,G1,G2 are the ones vcf2orvanta's --factors option reads.
    for (int s = 0; s < d.scenario.sources; ++s) Append(out, "pop%d,%.10g,%.10g\n", s + 1, d.g1[s], d.g2[s]);
    return out;
}

std::string WriteFiles(const SimulatedData& d)
{
    namespace fs = std::filesystem;
    const Scenario& sc = d.scenario;
    const fs::path dir(sc.out_dir);
    std::error_code ec;
    // create_directories succeeds when the folder already exists, so only a real error is
    // returned.
    fs::create_directories(dir, ec);
    if (ec) return "cannot create folder '" + sc.out_dir + "': " + ec.message();
    std::vector<std::pair<std::string, std::string>> files = {
        {sc.source_file, SourceFileText(d)},
        {sc.mixture_file, MixtureFileText(d)},
        {sc.truth_file, TruthFileText(d)},
    };
    if (!sc.vcf.empty()) {
        files.emplace_back(sc.vcf + ".vcf", VcfText(d));
        files.emplace_back(sc.vcf + "_popmap.tsv", PopMapText(d));
        files.emplace_back(sc.vcf + "_factors.csv", FactorsText(d));
    }
    // Files are written in list order and the first failure returns, so files written before it
    // remain. dir / name follows std::filesystem rules, so an absolute name replaces the folder.
    for (const auto& [name, text] : files) {
        const fs::path path = dir / name;
        std::ofstream f(path, std::ios::out | std::ios::trunc);
        f << text;
        f.close();
        // The stream state after close covers both open and write failures; errno may be 0 then,
        // so EIO's text is used in that case.
        if (!f) return "cannot write '" + path.string() + "': " + std::strerror(errno ? errno : EIO);
    }
    return "";
}

}  // namespace orvsim
