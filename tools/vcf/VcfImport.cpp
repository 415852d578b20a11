/*
 * Turns a VCF or BCF file plus a sample-to-population map into the engine's data. Choose checks
 * the chosen populations against the map and takes G1 and G2 from the command line or a factors
 * table, putting the mixture last. Convert maps each sample column to a source, the mixture or
 * nothing, then streams records through htslib's synced reader, optionally limited by regions or
 * targets. For each site it reads diploid calls, counts allele copies in the chosen samples and
 * drops sites that fail a filter. It recodes the alleles present as 0, 1, 2, ..., adds per-source
 * copy counts and mixture genotype codes, and records the recoding that AllelesTableText writes
 * out.
 */
#include "vcf/VcfImport.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include <htslib/hts.h>
#include <htslib/synced_bcf_reader.h>
#include <htslib/vcf.h>

#include "genepop/Text.h"

namespace vcfimport {

using genepop::EngineData;
using genepop::EngineLocus;
using genepop::EngineSource;
using genepop::Trim;
using genepop::Where;

namespace {

// Byte cap for population-map files: 64 << 20 = 67,108,864 bytes.
constexpr long long kMaxMapBytes = 64LL << 20;

// Checks the path against the byte cap before opening it, then reads the whole file in binary
// mode, so CRLF line ends reach the parser intact.
std::string ReadText(const std::string& path, long long maxBytes)
{
    genepop::CheckInputFile(path, maxBytes);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ImportError(path + ": cannot open the file; expected a readable file.");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// True only for an existing regular file; directories and missing paths give false.
bool IsFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Population name -> its index in the engine data (sources first, then the mixture).
struct Chosen {
    std::vector<std::string> names;  // sources in engine order, then the mixture
    // The mixture is always the last name, so this count is right only once Choose has appended
    // it.
    int Sources() const { return static_cast<int>(names.size()) - 1; }
};

// Fills g1 and g2 by appending or assigning, index by index with the source names; Convert passes
// empty vectors. Every selection error is raised here, before the VCF is opened.
Chosen Choose(const Request& r, std::vector<double>& g1, std::vector<double>& g2)
{
    // A set for lookups; a population that appears on many map lines counts once.
    std::set<std::string> mapped(r.popmap.populations.begin(), r.popmap.populations.end());
    auto known = [&](const std::string& pop, const std::string& where) {
        if (!mapped.count(pop))
            throw ImportError(where + "population \"" + genepop::Excerpt(pop) + "\" is not in the population map " +
                              r.popmap.file + "; expected one of its populations.");
    };
    // The blank test uses the trimmed name, but the lookup below uses the name as given.
    if (Trim(r.mixture).empty()) throw ImportError("command line: no mixture; expected the mixture population (--mixture).");
    known(r.mixture, "command line, mixture: ");
    // Exactly one G1/G2 origin is allowed; giving only --g1 still counts as the command line, and
    // the count check below then refuses it.
    const bool fromCommandLine = !r.g1.empty() || !r.g2.empty();
    if (fromCommandLine && r.haveFactors)
        throw ImportError("command line: G1 and G2 given both as values and in " + r.factors.file + "; expected one of the two.");
    if (!fromCommandLine && !r.haveFactors)
        throw ImportError("command line: no G1 and G2; expected values for each source (--g1, --g2) or a factors CSV (--factors).");

    Chosen c;
    // Without --sources, the factor rows set both the source order and the G values.
    if (r.sources.empty()) {
        if (!r.haveFactors)
            throw ImportError("command line: no sources; expected the source populations (--sources) or a factors CSV (--factors).");
        for (const genepop::FactorRow& row : r.factors.rows) {
            known(row.sample, Where(r.factors.file, row.line));
            c.names.push_back(row.sample);
            g1.push_back(row.g1);
            g2.push_back(row.g2);
        }
    } else {
        for (size_t k = 0; k < r.sources.size(); ++k) {
            known(r.sources[k], "command line, source " + std::to_string(k + 1) + ": ");
            c.names.push_back(r.sources[k]);
        }
        const size_t n = r.sources.size();
        if (fromCommandLine) {
            // Example: three sources with three --g1 values and two --g2 values are refused here.
            if (r.g1.size() != n || r.g2.size() != n)
                throw ImportError("command line: " + std::to_string(r.g1.size()) + " values of G1 and " +
                                  std::to_string(r.g2.size()) + " of G2 for " + std::to_string(n) +
                                  " sources; expected one of each per source, in source order.");
            g1 = r.g1;
            g2 = r.g2;
        } else {
            // Each source scans every factor row; a second row for it is refused, and rows for
            // populations not chosen are ignored.
            for (const std::string& pop : c.names) {
                const genepop::FactorRow* match = nullptr;
                for (const genepop::FactorRow& row : r.factors.rows) {
                    if (row.sample != pop) continue;
                    if (match)
                        throw ImportError(Where(r.factors.file, row.line) + "population \"" + pop +
                                          "\" has a row already at line " + std::to_string(match->line) +
                                          "; expected one row per population.");
                    match = &row;
                }
                if (!match)
                    throw ImportError(Where(r.factors.file, 0) + "no row for source \"" + pop +
                                      "\"; expected G1 and G2 for every source.");
                g1.push_back(match->g1);
                g2.push_back(match->g2);
            }
        }
    }
    // Runs after both branches so that sources taken from the factors table are checked too.
    std::set<std::string> seen;
    for (const std::string& pop : c.names) {
        if (pop == r.mixture)
            throw ImportError("selection: population \"" + pop + "\" is the mixture; expected the mixture not to be a source as well.");
        if (!seen.insert(pop).second)
            throw ImportError("selection: population \"" + pop + "\" is chosen twice as a source; expected each source once.");
    }
    const int n = static_cast<int>(c.names.size());
    if (n < genepop::kMinSources)
        throw ImportError("selection: " + std::to_string(n) + (n == 1 ? " source" : " sources") + " chosen; expected at least 2.");
    if (n > genepop::kMaxSources)
        throw ImportError("selection: " + std::to_string(n) + " sources chosen; the engine takes at most " +
                          std::to_string(genepop::kMaxSources) + ".");
    // Appending the mixture last makes its group index equal to the number of sources.
    c.names.push_back(r.mixture);
    return c;
}

// Owns the synced reader and the GT buffer that bcf_get_genotypes grows across records; the header
// from bcf_sr_get_header stays valid only while this object lives.
struct HtsReader {
    bcf_srs_t* sr = bcf_sr_init();
    int32_t* gt = nullptr;
    int ngtArr = 0;
    ~HtsReader()
    {
        free(gt);
        bcf_sr_destroy(sr);
    }
};

// Chromosome and 1-based position, e.g. rec->pos 999 on chr1 gives "chr1:1000".
std::string Record(const bcf_hdr_t* hdr, const bcf1_t* rec)
{
    return std::string(bcf_seqname_safe(hdr, rec)) + ":" + std::to_string(rec->pos + 1);
}

}  // namespace

// Only detects the format; the header is not read, and any open failure gives false.
bool IsVcfFile(const std::string& path)
{
    if (!IsFile(path)) return false;
    htsFile* f = hts_open(path.c_str(), "r");
    if (!f) return false;
    const htsExactFormat format = hts_get_format(f)->format;
    hts_close(f);
    return format == vcf || format == bcf;
}

std::vector<std::string> SampleNames(const std::string& path)
{
    // The cap here is 1 << 40 bytes, since only the header is read.
    genepop::CheckInputFile(path, 1LL << 40);
    htsFile* f = hts_open(path.c_str(), "r");
    // The header is read only if the open worked; both failures give the same message.
    bcf_hdr_t* hdr = f ? bcf_hdr_read(f) : nullptr;
    if (!hdr) {
        if (f) hts_close(f);
        throw ImportError(path + ": cannot be read as VCF or BCF; expected a VCF or BCF file, plain or bgzipped.");
    }
    std::vector<std::string> names;
    for (int i = 0; i < bcf_hdr_nsamples(hdr); ++i) names.emplace_back(hdr->samples[i]);
    bcf_hdr_destroy(hdr);
    hts_close(f);
    return names;
}

// Lines are numbered from 1; blank lines and lines whose trimmed text starts with '#' are skipped.
// Each other line needs exactly one tab: "s1\tpopA\tx" is refused. Names are trimmed, a sample may
// appear once, and a population may repeat.
PopMap ParsePopMap(const std::string& text, const std::string& file)
{
    PopMap map;
    map.file = file;
    std::map<std::string, int> lineOf;
    std::istringstream in(text);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        // Strips the CR of CRLF files so that it does not end up in population names.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (Trim(line).empty() || Trim(line)[0] == '#') continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || line.find('\t', tab + 1) != std::string::npos)
            throw ImportError(Where(file, n) + "\"" + genepop::Excerpt(line) +
                              "\"; expected a sample name, a tab and a population name.");
        const std::string sample = Trim(line.substr(0, tab)), pop = Trim(line.substr(tab + 1));
        if (sample.empty() || pop.empty())
            throw ImportError(Where(file, n) + "an empty " + (sample.empty() ? "sample" : "population") +
                              " name; expected a sample name, a tab and a population name.");
        // emplace keeps the first line number, which the duplicate message reports.
        const auto [it, added] = lineOf.emplace(sample, n);
        if (!added)
            throw ImportError(Where(file, n) + "sample \"" + genepop::Excerpt(sample) + "\" is listed already at line " +
                              std::to_string(it->second) + "; expected each sample once.");
        map.samples.push_back(sample);
        map.populations.push_back(pop);
    }
    if (map.samples.empty()) throw ImportError(Where(file, 0) + "no sample; expected lines sample<TAB>population.");
    return map;
}

PopMap ReadPopMap(const std::string& path)
{
    return ParsePopMap(ReadText(path, kMaxMapBytes), path);
}

Result Convert(const Request& r)
{
    std::vector<double> g1, g2;
    // The selection comes first, so its errors come before any file access.
    const Chosen chosen = Choose(r, g1, g2);
    const int nSources = chosen.Sources();
    // Sources are groups 0 to nSources - 1; the mixture is group nSources.
    const int mixtureGroup = nSources;

    HtsReader reader;
    bcf_srs_t* sr = reader.sr;
    genepop::CheckInputFile(r.input, 1LL << 40);
    if (!r.regions.empty()) {
        // Regions need an index; they and the targets are set before the reader is added, as
        // htslib requires. IsFile tells htslib whether the text is a file name or a region list.
        bcf_sr_set_opt(sr, BCF_SR_REQUIRE_IDX);
        if (bcf_sr_set_regions(sr, r.regions.c_str(), IsFile(r.regions)) < 0)
            throw ImportError("command line, --regions: \"" + genepop::Excerpt(r.regions) +
                              "\" cannot be read; expected regions such as chr1:1000-2000 or a BED file.");
    }
    if (!r.targets.empty() && bcf_sr_set_targets(sr, r.targets.c_str(), IsFile(r.targets), 0) < 0)
        throw ImportError("command line, --targets: \"" + genepop::Excerpt(r.targets) +
                          "\" cannot be read; expected regions such as chr1:1000-2000 or a BED file.");
    if (!bcf_sr_add_reader(sr, r.input.c_str())) {
        const std::string why = bcf_sr_strerror(sr->errnum);
        // The index-specific message is given only when --regions asked for an index.
        if (!r.regions.empty() && (sr->errnum == idx_load_failed || sr->errnum == not_bgzf))
            throw ImportError(r.input + ": no index for --regions (" + why +
                              "); expected an indexed file (bcftools index), or --targets, which needs none.");
        throw ImportError(r.input + ": cannot be read as VCF or BCF (" + why + "); expected a VCF or BCF file, plain or bgzipped.");
    }
    const bcf_hdr_t* hdr = bcf_sr_get_header(sr, 0);
    const int nSamples = bcf_hdr_nsamples(hdr);

    // Each file sample's group: a source, the mixture, or none.
    std::map<std::string, int> groupOfPop;
    for (int g = 0; g < static_cast<int>(chosen.names.size()); ++g) groupOfPop[chosen.names[static_cast<size_t>(g)]] = g;
    std::map<std::string, int> groupOfSample;
    // Map samples of populations not chosen get no group; map samples missing from the file are
    // simply never looked up.
    for (size_t k = 0; k < r.popmap.samples.size(); ++k) {
        const auto it = groupOfPop.find(r.popmap.populations[k]);
        if (it != groupOfPop.end()) groupOfSample[r.popmap.samples[k]] = it->second;
    }
    // -1 marks file columns to ignore, including samples absent from the map.
    std::vector<int> group(static_cast<size_t>(nSamples), -1);
    std::vector<int> members(chosen.names.size(), 0);
    std::vector<int> mixtureColumns;
    for (int i = 0; i < nSamples; ++i) {
        const auto it = groupOfSample.find(hdr->samples[i]);
        if (it == groupOfSample.end()) continue;
        group[static_cast<size_t>(i)] = it->second;
        ++members[static_cast<size_t>(it->second)];
        if (it->second == mixtureGroup) mixtureColumns.push_back(i);
    }
    // Every chosen population, the mixture included, needs at least one column in the file.
    for (size_t g = 0; g < chosen.names.size(); ++g)
        if (members[g] == 0)
            throw ImportError(r.input + ": population \"" + chosen.names[g] + "\" has no sample in the file; expected at least one of its samples of " +
                              r.popmap.file + " among the file's sample columns.");
    if (static_cast<int>(mixtureColumns.size()) > genepop::kMaxMixture)
        throw ImportError(r.input + ": the mixture has " + std::to_string(mixtureColumns.size()) +
                          " individuals; the engine takes at most " + std::to_string(genepop::kMaxMixture) + ".");
    // Total source and mixture columns; the base for the --max-missing share.
    int chosenSamples = 0;
    for (int m : members) chosenSamples += m;

    Result out;
    EngineData& d = out.data;
    d.converter = "VCF by vcf2orvanta";
    d.genepopFile = r.input;
    for (int s = 0; s < nSources; ++s) {
        EngineSource src;
        // A source's sample field is its engine index, matching its group number.
        src.sample = s;
        src.label = chosen.names[static_cast<size_t>(s)];
        src.description = "population \"" + src.label + "\"";
        src.g1 = g1[static_cast<size_t>(s)];
        src.g2 = g2[static_cast<size_t>(s)];
        src.individuals = members[static_cast<size_t>(s)];
        d.sources.push_back(std::move(src));
    }
    d.mixtureDescription = "population \"" + r.mixture + "\", " + std::to_string(mixtureColumns.size()) + " individuals";
    // One genotype vector per mixture individual, in file column order.
    d.mixture.assign(mixtureColumns.size(), {});

    // Reused for each record; only the chosen columns are written before being read.
    std::vector<std::array<int, 2>> calls(static_cast<size_t>(nSamples));
    std::vector<long long> copies;
    while (bcf_sr_next_line(sr)) {
        bcf1_t* rec = bcf_sr_get_line(sr, 0);
        // Counts every record delivered, including those skipped or filtered below.
        ++out.records;
        bcf_unpack(rec, BCF_UN_ALL);
        const std::string at = r.input + ", record " + Record(hdr, rec) + ": ";
        const int nAlleles = rec->n_allele;
        // n is the entry count over all samples; ploidy is the widest call, with shorter calls
        // padded by vector_end. Example: 4 samples of diploid calls give n = 8 and ploidy 2.
        const int n = bcf_get_genotypes(hdr, rec, &reader.gt, &reader.ngtArr);
        if (n <= 0) throw ImportError(at + "no GT field; expected genotypes of every sample.");
        const int ploidy = n / nSamples;
        // Diploid calls; a lone "." stands for a missing diploid call.
        std::string bad;
        // Stops at the first bad chosen sample; unchosen columns are never checked.
        for (int i = 0; i < nSamples && bad.empty(); ++i) {
            if (group[static_cast<size_t>(i)] < 0) continue;
            const int32_t* g = reader.gt + static_cast<ptrdiff_t>(i) * ploidy;
            int given = 0;
            while (given < ploidy && g[given] != bcf_int32_vector_end) ++given;
            auto allele = [&](int k) { return bcf_gt_is_missing(g[k]) ? -1 : bcf_gt_allele(g[k]); };
            // Two entries may each be missing, so "./1" becomes {-1, 1}; a lone missing entry
            // becomes a fully missing call.
            if (given == 2) {
                calls[static_cast<size_t>(i)] = {allele(0), allele(1)};
            } else if (given == 1 && bcf_gt_is_missing(g[0])) {
                calls[static_cast<size_t>(i)] = {-1, -1};
            } else {
                // Haploid calls that are not missing, empty calls and calls above diploid all make
                // the site bad.
                bad = "sample \"" + std::string(hdr->samples[i]) + "\" has " +
                      (given == 1 ? "a haploid" : given == 0 ? "an empty" : "a " + std::to_string(given) + "-ploid") +
                      " genotype; expected diploid calls";
            }
        }
        // With --skip-bad-sites the site counts only in badSites and touches no other counter.
        if (!bad.empty()) {
            if (!r.skipBadSites) throw ImportError(at + bad + " (or --skip-bad-sites).");
            ++out.badSites;
            continue;
        }
        // Allele copies in the chosen samples, by VCF index.
        copies.assign(static_cast<size_t>(nAlleles), 0);
        // called counts in-range allele copies; incomplete counts samples with at least one
        // missing half.
        long long called = 0, incomplete = 0;
        for (int i = 0; i < nSamples; ++i) {
            if (group[static_cast<size_t>(i)] < 0) continue;
            const auto& c = calls[static_cast<size_t>(i)];
            for (int a : c)
                if (a >= 0 && a < nAlleles) ++copies[static_cast<size_t>(a)], ++called;
            // "0/." adds one incomplete sample and one called copy.
            incomplete += c[0] < 0 || c[1] < 0;
            // An allele index beyond the record's alleles is refused even with --skip-bad-sites.
            for (int a : c)
                if (a >= nAlleles) throw ImportError(at + "sample \"" + std::string(hdr->samples[i]) + "\" calls allele " +
                                                     std::to_string(a) + "; expected at most " + std::to_string(nAlleles - 1) + ".");
        }
        // present lists, in ascending VCF index, the alleles with at least one copy; most is the
        // largest copy count.
        std::vector<int> present;
        long long most = 0;
        for (int a = 0; a < nAlleles; ++a)
            if (copies[static_cast<size_t>(a)] > 0) {
                present.push_back(a);
                most = std::max(most, copies[static_cast<size_t>(a)]);
            }
        // Only the first 10 such sites get their own warning; the rest are summed up after the
        // loop.
        if (present.size() < 2) {
            ++out.monomorphic;
            if (out.monomorphic <= 10)
                out.warnings.push_back("site " + Record(hdr, rec) + " has " + (present.empty() ? "no allele" : "one allele") +
                                       " in the chosen samples and is left out.");
            continue;
        }
        // The cap counts alleles present in the chosen samples, not the record's n_allele, so
        // unused ALT alleles do not count.
        if (static_cast<int>(present.size()) > genepop::kMaxAlleles) {
            const std::string why = std::to_string(present.size()) + " alleles in the chosen samples; the engine takes at most " +
                                    std::to_string(genepop::kMaxAlleles) + " per locus";
            if (!r.skipBadSites) throw ImportError(at + why + " (or --skip-bad-sites).");
            ++out.badSites;
            continue;
        }
        // The share of copies not of the commonest allele; called is positive because two alleles
        // are present. Example: copies {30, 10} give 1 - 30/40 = 0.25; {20, 15, 5} give 0.5.
        const double maf = 1.0 - static_cast<double>(most) / static_cast<double>(called);
        if (maf < r.minMaf) {
            ++out.belowMaf;
            continue;
        }
        // Example: with 50 chosen samples and --max-missing 0.1, a site with 6 incomplete samples
        // is dropped and one with 5 is kept. Each dropped site counts only under the first filter
        // it fails.
        if (static_cast<double>(incomplete) > r.maxMissing * chosenSamples) {
            ++out.tooMissing;
            continue;
        }
        // Checked just before a site would be added, so the refusal comes when the first site over
        // the limit survives every filter.
        if (static_cast<int>(d.loci.size()) == genepop::kMaxLoci)
            throw ImportError(at + "more than " + std::to_string(genepop::kMaxLoci) +
                              " sites kept; the engine takes at most that many (--regions, --targets, --min-maf and --max-missing choose fewer).");

        // Maps each VCF allele index to its engine code; absent alleles keep -1 but are never
        // looked up, because every called allele is present.
        std::vector<int> code(static_cast<size_t>(nAlleles), -1);
        Site site;
        site.chrom = bcf_seqname_safe(hdr, rec);
        site.pos = rec->pos + 1;
        site.id = rec->d.id ? rec->d.id : ".";
        // Example: present {0, 2} gives code[0] = 0 and code[2] = 1, so the site lists VCF indices
        // 0 and 2.
        for (size_t k = 0; k < present.size(); ++k) {
            code[static_cast<size_t>(present[k])] = static_cast<int>(k);
            site.vcfIndex.push_back(present[k]);
            site.alleles.push_back(rec->d.allele[present[k]]);
        }
        EngineLocus locus;
        // Numbered by kept sites, 0, 1, 2, ..., whatever their place in the file.
        locus.genepopLocus = static_cast<int>(d.loci.size());
        locus.name = site.chrom + ":" + std::to_string(site.pos);
        locus.alleles = site.vcfIndex;
        d.loci.push_back(std::move(locus));
        out.sites.push_back(std::move(site));
        // Adds one zeroed count row per source for this locus, so counts.back() below is this
        // site's row.
        for (EngineSource& src : d.sources) src.counts.emplace_back(present.size(), 0);
        // m walks the mixture columns in file order, the same order used to size d.mixture.
        size_t m = 0;
        for (int i = 0; i < nSamples; ++i) {
            const int gi = group[static_cast<size_t>(i)];
            if (gi < 0) continue;
            const auto& c = calls[static_cast<size_t>(i)];
            const int first = c[0] < 0 ? genepop::kMissingAllele : code[static_cast<size_t>(c[0])];
            const int second = c[1] < 0 ? genepop::kMissingAllele : code[static_cast<size_t>(c[1])];
            if (gi == mixtureGroup) {
                // Each mixture individual gets one genotype code per kept locus, with a missing
                // half passed as kMissingAllele.
                d.mixture[m++].push_back(genepop::GenotypeCode(first, second));
            } else {
                // Sources keep only allele copy counts; missing halves add nothing.
                std::vector<int>& counts = d.sources[static_cast<size_t>(gi)].counts.back();
                for (int e : {first, second})
                    if (e != genepop::kMissingAllele) ++counts[static_cast<size_t>(e)];
            }
        }
    }
    // bcf_sr_next_line returns 0 both at the end and on an error; errnum tells the two apart.
    if (sr->errnum)
        throw ImportError(r.input + ": reading stopped after " + std::to_string(out.records) + " records (" +
                          bcf_sr_strerror(sr->errnum) + "); expected a complete VCF or BCF file.");
    if (d.loci.empty())
        throw ImportError(r.input + ": no site kept of " + std::to_string(out.records) +
                          " read; expected at least one with two alleles or more in the chosen samples.");
    // Completes the warnings capped at 10 inside the loop.
    if (out.monomorphic > 10)
        out.warnings.push_back(std::to_string(out.monomorphic - 10) + " more sites with fewer than two alleles in the chosen samples are left out.");
    return out;
}

// One CSV row per kept allele, with the engine code equal to its position in the site's lists;
// text fields go through CsvField.
std::string AllelesTableText(const Result& r)
{
    std::string out = "chromosome,position,id,vcf_allele_index,allele,engine_code\n";
    for (const Site& s : r.sites)
        for (size_t c = 0; c < s.alleles.size(); ++c)
            out += genepop::CsvField(s.chrom) + "," + std::to_string(s.pos) + "," + genepop::CsvField(s.id) + "," +
                   std::to_string(s.vcfIndex[c]) + "," + genepop::CsvField(s.alleles[c]) + "," + std::to_string(c) + "\n";
    return out;
}

}  // namespace vcfimport
