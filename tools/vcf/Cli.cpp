/*
 * Implements the vcf2orvanta command line: RunCli parses and checks the options, turns them into a
 * Request, runs Convert, writes the four output files through one call and prints a summary. Usage
 * errors are found before any input file is read and give exit status 2; errors thrown as
 * genepop::ImportError while reading, converting or writing give 1 and print their message;
 * success gives 0. The help flag is honoured whenever it was set.
 */
#include "vcf/Cli.h"

#include <cmath>

#include "genepop/OutputFiles.h"
#include "genepop/Text.h"
#include "vcf/VcfImport.h"

namespace vcfimport {

std::string HelpText()
{
    return R"(Usage: vcf2orvanta [options] FILE

Converts the genotypes of a VCF or BCF file (plain or bgzipped, indexed or not) into
the source and mixture data files of the ORVANTA engine, with a table of the allele
recoding. A population map says which population each sample belongs to; samples
not in the map, and populations neither a source nor the mixture, are ignored.

Choosing the populations:
  -p, --popmap FILE.tsv   one line per sample: sample name, a tab, population name
  -m, --mixture POP       the population that is the mixture (required)
  -s, --sources LIST      the source populations, comma-separated, in the order
                          the engine gets them (2 to 250); default: the
                          populations listed in --factors, in its order
      --g1 LIST           G1 of each source, comma-separated, in source order
      --g2 LIST           G2 of each source, comma-separated, in source order
  -f, --factors FILE.csv  G1 and G2 from a CSV: a header line with the columns
                          population,G1,G2 (any order, other columns ignored),
                          then one row per source

Choosing the sites:
      --regions REGIONS   only these regions (chr1:1000-2000,chr2 or a BED file);
                          the file must be indexed
      --targets REGIONS   the same, read by streaming through the file: no index
      --min-maf F         leave out sites whose minor allele frequency in the
                          chosen samples (1 - the commonest allele's share of the
                          called copies) is below F (default 0)
      --max-missing F     leave out sites where more than this share of the chosen
                          samples lack a complete call (default 1)
      --skip-bad-sites    skip, and count, sites with a call that is not diploid
                          or with more than 99 alleles in the chosen samples,
                          instead of refusing the file

Output:
  -o, --output PREFIX     write PREFIX_source.txt, PREFIX_mixture.txt,
                          PREFIX_alleles.csv and PREFIX_labels.txt (default: FILE
                          without its extensions)
  -h, --help              show this text

Alleles are recoded per site: the alleles seen in the chosen samples, in ascending
VCF allele index (REF = 0, then the ALT alleles in order), become engine codes
0, 1, 2, ...; PREFIX_alleles.csv lists chromosome,position,id,vcf_allele_index,
allele,engine_code. A source's counts are the allele copies of its samples; the
mixture's individuals come in the order of the file's sample columns. Phased and
unphased calls are read alike; a missing call (./. or .) and a half-missing one
(./1) are written with 99 for each missing allele, and the engine skips that
locus for that individual. Sites with fewer than two alleles in the chosen samples
are left out, with a warning. Nothing is written when the input is refused.

Example:
  vcf2orvanta -p popmap.tsv -m colony -f factors.csv -o snp panel.vcf.gz

Exit status: 0 files written, 1 input refused (nothing written), 2 bad command line.
)";
}

namespace {

// Holds the raw option text as given; numbers are parsed later in RunCli. The have flags record
// that an option appeared at all, which is what the checks in ParseOptions test for --sources,
// --g1 and --g2.
struct Options {
    std::string input, popmap, mixture, sources, g1, g2, factors, output, regions, targets, minMaf, maxMissing;
    bool haveSources = false, haveG1 = false, haveG2 = false, help = false, skipBad = false;
};

std::string ParseOptions(const std::vector<std::string>& args, Options& o)
{
    // The first list pairs each option's names with the string that receives its value and, for
    // --sources, --g1 and --g2, a presence flag; the second list holds the options without a
    // value.
    const std::string bad = genepop::ParseToolOptions(
        args,
        {{"-p", "--popmap", &o.popmap, nullptr}, {"-m", "--mixture", &o.mixture, nullptr},
         {"-s", "--sources", &o.sources, &o.haveSources}, {nullptr, "--g1", &o.g1, &o.haveG1},
         {nullptr, "--g2", &o.g2, &o.haveG2}, {"-f", "--factors", &o.factors, nullptr},
         {"-o", "--output", &o.output, nullptr}, {nullptr, "--regions", &o.regions, nullptr},
         {nullptr, "--targets", &o.targets, nullptr}, {nullptr, "--min-maf", &o.minMaf, nullptr},
         {nullptr, "--max-missing", &o.maxMissing, nullptr}},
        {{"-h", &o.help}, {"--help", &o.help}, {"--skip-bad-sites", &o.skipBad}}, o.input);
    if (!bad.empty()) return bad;
    // When help is asked for, the required-option checks are skipped so that --help works on its
    // own.
    if (o.help) return {};
    if (o.input.empty()) return "no input file; expected a VCF or BCF file.";
    if (o.popmap.empty()) return "no population map; expected --popmap FILE.tsv.";
    if (o.mixture.empty()) return "no mixture; expected --mixture POP.";
    // G1 and G2 must come from exactly one place: both --g1 and --g2, or a factors file. Explicit
    // lists also need --sources, since they carry no population names to match.
    if (o.haveG1 != o.haveG2) return "--g1 and --g2 go together; expected both or neither.";
    if (o.haveG1 && !o.factors.empty()) return "G1 and G2 given both by --g1/--g2 and by --factors; expected one of the two.";
    if (!o.haveG1 && o.factors.empty()) return "no G1 and G2; expected --g1 and --g2, or --factors.";
    if (o.haveG1 && !o.haveSources) return "--g1 and --g2 need --sources, which says which source each value belongs to.";
    return {};
}

bool ParseShare(const std::string& option, const std::string& text, double& value, std::string& error)
{
    // An absent option keeps the Request's default for value.
    if (text.empty()) return true;
    // Both 0 and 1 are allowed; e.g. 1.5 or -0.1 set error and return false.
    if (!genepop::ParseNumber(text, value) || value < 0.0 || value > 1.0) {
        error = option + ": \"" + text + "\"; expected a number from 0 to 1.";
        return false;
    }
    return true;
}

// "data/panel.vcf.gz" -> "data/panel".
std::string DefaultPrefix(std::string input)
{
    // Extensions are tried in this order, each at most once, so "panel.vcf.gz" loses .gz and then
    // .vcf, while "panel.gz.vcf" loses only .vcf. The size test keeps a name that is just an
    // extension, such as ".vcf", whole.
    for (const char* ext : {".gz", ".bgz", ".vcf", ".bcf"}) {
        const std::string e(ext);
        if (input.size() > e.size() && input.compare(input.size() - e.size(), e.size(), e) == 0)
            input.erase(input.size() - e.size());
    }
    return input;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    Options o;
    std::string usage = ParseOptions(args, o);
    // Help is printed whenever the flag was set, even if usage holds an error.
    if (o.help) {
        out << HelpText();
        return 0;
    }
    Request request;
    // --g2 is parsed only if --g1 parsed, so usage holds the first error; each later step runs
    // only while usage is still empty.
    if (usage.empty() && o.haveG1 && genepop::ParseNumberList("--g1", o.g1, request.g1, usage))
        genepop::ParseNumberList("--g2", o.g2, request.g2, usage);
    if (usage.empty()) ParseShare("--min-maf", o.minMaf, request.minMaf, usage);
    if (usage.empty()) ParseShare("--max-missing", o.maxMissing, request.maxMissing, usage);
    // Every usage error exits here with 2, before the population map or the input file is opened.
    if (!usage.empty()) {
        err << "vcf2orvanta: " << usage << "\nTry 'vcf2orvanta --help'.\n";
        return 2;
    }
    request.input = o.input;
    request.mixture = o.mixture;
    // Without --sources the list stays empty and the choice of sources is left to Convert.
    if (o.haveSources) request.sources = genepop::SplitList(o.sources);
    request.regions = o.regions;
    request.targets = o.targets;
    request.skipBadSites = o.skipBad;
    try {
        request.popmap = ReadPopMap(o.popmap);
        if (!o.factors.empty()) {
            request.factors = genepop::ReadFactors(o.factors, "population");
            request.haveFactors = true;
        }
        // Convert does the reading and filtering; every count printed below comes from its Result.
        const Result r = Convert(request);
        // Without --output the prefix is the input path minus its extensions.
        const genepop::OutputPaths paths = genepop::PathsForPrefix(o.output.empty() ? DefaultPrefix(o.input) : o.output);
        // Warnings and the summary are printed only after this write call returns.
        genepop::WriteAllOrNothing({{paths.source, genepop::SourceFileText(r.data)},
                                    {paths.mixture, genepop::MixtureFileText(r.data)},
                                    {paths.table, AllelesTableText(r)},
                                    {paths.labels, genepop::LabelsFileText(r.data)}},
                                   o.input);
        for (const std::string& w : r.warnings) err << "vcf2orvanta: warning: " << w << "\n";
        out << o.input << ": " << r.data.sources.size() << " sources, " << r.data.loci.size() << " of " << r.records
            << " sites, " << r.data.mixture.size() << " mixture individuals\n";
        out << "  left out: " << r.monomorphic << " with fewer than two alleles, " << r.belowMaf << " below --min-maf, "
            << r.tooMissing << " above --max-missing, " << r.badSites << " bad sites skipped\n";
        for (size_t s = 0; s < r.data.sources.size(); ++s) {
            const genepop::EngineSource& src = r.data.sources[s];
            out << "  source " << s + 1 << ": " << src.description << ", " << src.individuals << " individuals, G1 "
                << genepop::NumberText(src.g1) << ", G2 " << genepop::NumberText(src.g2) << "\n";
        }
        out << "  mixture: " << r.data.mixtureDescription << "\n";
        out << "wrote " << paths.source << ", " << paths.mixture << ", " << paths.table << ", " << paths.labels << "\n";
        return 0;
    } catch (const genepop::ImportError& e) {
        err << "vcf2orvanta: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace vcfimport
