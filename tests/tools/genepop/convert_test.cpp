/*
 * Tests the GENEPOP-to-engine conversion: a GENEPOP text is parsed with ParseGenepop, a Selection
 * names the mixture sample and the source samples with their two factors, and Convert turns both
 * into EngineData. SourceFileText, MixtureFileText and RecodingTableText write that data, and the
 * engine's own datareader reads it back. Small inline fixtures pin the exact output and each
 * capacity limit. Bundled real GENEPOP files check the round trip through the recoding table
 * allele by allele.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "EngineDataReader.h"
#include "genepop/Convert.h"
#include "genepop/GenepopReader.h"
#include "genepop/Selection.h"
#include "genepop/Text.h"

using namespace genepop;

namespace {

// Locus A has an allele (07) seen only in the mixture and one (09) only in an ignored
// sample; B has half-missing genotypes; D has a single allele in the chosen samples.
const char* kFixture =
    "t\n"
    "A, B, C\n"
    "D\n"
    "Pop\n"
    "s1 , 0102 0303 0101 0101\n"
    "s1b , 0202 0000 0102 0000\n"
    "Pop\n"
    "s2 , 0505 0304 0101 0101\n"
    "Pop\n"
    "ignored , 0909 0303 0101 0909\n"
    "Pop\n"
    "m1 , 0105 0000 0101 0101\n"
    "m2 , 0007 0300 0202 0000\n";

// Parses the text as though it came from a file named "f.gen", which is why every expected message
// below begins with that name.
GenepopData Parse(const std::string& text)
{
    std::istringstream in(text);
    return ParseGenepop(in, "f.gen");
}

Selection Choose(std::vector<SourceChoice> sources, int mixture)
{
    Selection s;
    s.sources = std::move(sources);
    s.mixture = mixture;
    return s;
}

// Returns the message of the ImportError that f throws, or "(no error)" when f returns; any other
// exception type is not caught and fails the test.
template <class F>
std::string ErrorOf(F f)
{
    try {
        f();
    } catch (const ImportError& e) {
        return e.what();
    }
    return "(no error)";
}

// A 3-digit file: `samples` samples of `perSample` individuals, `loci` loci; individual k
// of every sample carries alleles 100 + k and 100 + k + 1 at every locus when `distinct`,
// else 100 and 101.
std::string Generated(int samples, int perSample, int loci, bool distinct = false)
{
    std::string text = "generated\n";
    // Locus names are joined by commas with a line end after the last, e.g. loci = 3 gives
    // "L1,L2,L3".
    for (int l = 0; l < loci; ++l) text += "L" + std::to_string(l + 1) + (l + 1 < loci ? "," : "\n");
    for (int s = 0; s < samples; ++s) {
        text += "Pop\n";
        for (int k = 0; k < perSample; ++k) {
            text += "i ,";
            // With distinct false every genotype is 100101; with distinct true, individual k = 97
            // writes 197198.
            for (int l = 0; l < loci; ++l) text += " " + std::to_string(100 + (distinct ? k : 0)) + std::to_string(101 + (distinct ? k : 0));
            text += "\n";
        }
    }
    return text;
}

// Sample 0 is the mixture and samples 1 to `sources` are the sources, all with zero factors, so a
// test can vary just the counts.
Selection FirstIsMixture(int sources)
{
    Selection s;
    s.mixture = 0;
    for (int k = 1; k <= sources; ++k) s.sources.push_back({k, 0.0, 0.0});
    return s;
}

}  // namespace

TEST(Convert, GenotypeCodeFollowsTheEngineSplit)
{
    // The first allele code goes into the hundreds and the second into the units, e.g. (3, 12)
    // gives 312 and (99, 99) gives 9999.
    EXPECT_EQ(GenotypeCode(3, 12), 312);
    EXPECT_EQ(GenotypeCode(0, 5), 5);
    EXPECT_EQ(GenotypeCode(12, 99), 1299);
    EXPECT_EQ(GenotypeCode(99, 5), 9905);
    EXPECT_EQ(GenotypeCode(99, 99), 9999);
    // Codes at the edges of the 0..99 range must split back into the same two alleles.
    for (int g : {GenotypeCode(98, 0), GenotypeCode(99, 98), GenotypeCode(0, 99)}) {
        EXPECT_EQ(GenotypeCode(g / 100, g % 100), g);
    }
}

TEST(Convert, WritesTheFixtureExactly)
{
    const GenepopData d = Parse(kFixture);
    // Sample 0 (s1, s1b) gets G1 = 1.0 and G2 = 0.5, sample 1 (s2) gets G1 = 0.0 and G2 = 2.0, and
    // sample 3 (m1, m2) is the mixture; sample 2 is left out.
    const EngineData e = Convert(d, Choose({{0, 1.0, 0.5}, {1, 0.0, 2.0}}, 3));
    // At locus A the codes 0..3 stand for 01, 02, 05 and 07; source 0 has 01 once and 02 three
    // times (s1 0102, s1b 0202), giving "4 1 3 0 0 4"; 07 occurs only in m2, yet it still gets a
    // code with zero counts, while 09 from the ignored sample gets no code.
    EXPECT_EQ(SourceFileText(e),
              "source data converted from GENEPOP by genepop2orvanta: number of sources, number of loci\n"
              "2 3\n"
              "G1 of each source, in source order\n"
              "1 0\n"
              "one line per source; per locus: locus number, 0, number of alleles, allele counts, their sum\n"
              "1 0 4 1 3 0 0 4 2 0 2 2 0 2 3 0 2 3 1 4\n"
              "1 0 4 0 0 2 0 2 2 0 2 1 1 2 3 0 2 2 0 2\n");
    // m1 at A is 0105, so codes 0 and 2 give 2, and 0000 at B gives 9999; m2 at A is 0007, so the
    // missing first allele becomes 99 and code 3 follows, giving 9903; 0202 at C gives codes 1 and
    // 1, so 101.
    EXPECT_EQ(MixtureFileText(e),
              "mixture data converted from GENEPOP by genepop2orvanta\n"
              "G2 of each source, in source order; then the number of mixture individuals\n"
              "0.5 2\n"
              "2\n"
              "one line per individual: number, then per locus 100 * first allele + second allele (99: missing allele)\n"
              "1 2 9999 0\n"
              "2 9903 99 101\n");
    // Codes are numbered from 0 in increasing GENEPOP allele order within each locus; D is absent
    // because it was dropped.
    EXPECT_EQ(RecodingTableText(e),
              "locus,locus_name,genepop_allele,engine_code\n"
              "1,A,01,0\n1,A,02,1\n1,A,05,2\n1,A,07,3\n"
              "2,B,03,0\n2,B,04,1\n"
              "3,C,01,0\n3,C,02,1\n");
    // In the chosen samples locus D carries only 01, since 09 appears only in the ignored sample,
    // so D is dropped with this one warning and not with an error.
    ASSERT_EQ(e.warnings.size(), 1u);
    EXPECT_EQ(e.warnings[0], "f.gen: locus 4 (D) has a single allele in the chosen samples; left out, since it cannot tell the sources apart.");
}

TEST(Convert, FixtureReadsAlignedByTheEngineRules)
{
    const EngineData e = Convert(Parse(kFixture), Choose({{0, 1.0, 0.5}, {1, 0.0, 2.0}}, 3));
    std::string error;
    datareader::SourceFile src;
    // The engine reader must accept the written text; loci[1][0] is source 1 at locus A, where
    // s2's 0505 gives two copies of code 2.
    error = datareader::ReadSource(SourceFileText(e), src);
    ASSERT_EQ(error, "");
    EXPECT_EQ(src.num_sources, 2);
    EXPECT_EQ(src.num_loci, 3);
    EXPECT_EQ(src.g1, (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(src.loci[1][0].counts, (std::vector<int>{0, 0, 2, 0}));
    datareader::MixtureFile mix;
    error = datareader::ReadMixture(MixtureFileText(e), 2, 3, mix);
    ASSERT_EQ(error, "");
    EXPECT_EQ(mix.g2, (std::vector<double>{0.5, 2.0}));
    EXPECT_EQ(mix.codes, (std::vector<std::vector<int>>{{2, 9999, 0}, {9903, 99, 101}}));
}

TEST(Convert, FactorValuesReadBackExactly)
{
    // A repeating fraction, a tiny negative, a long decimal and a large exponent; exact equality
    // after reading back requires the text to carry enough digits.
    const double values[] = {0.1, -1e-7, 1.0 / 3.0, 123456.789, 6.02214076e23};
    const GenepopData d = Parse(kFixture);
    for (double v : values) {
        const EngineData e = Convert(d, Choose({{0, v, -v}, {1, 2 * v, v}}, 3));
        std::string error;
        datareader::SourceFile src;
        error = datareader::ReadSource(SourceFileText(e), src);
        datareader::MixtureFile mix;
        error = datareader::ReadMixture(MixtureFileText(e), 2, 3, mix);
        ASSERT_EQ(error, "");
        EXPECT_EQ(src.g1[0], v);
        EXPECT_EQ(src.g1[1], 2 * v);
        EXPECT_EQ(mix.g2[0], -v);
    }
}

TEST(Convert, ChecksTheEngineCapacities)
{
    // Limits checked: 2 to 250 sources, at most 99 alleles per locus, 200000 loci and 200000
    // mixture individuals, and at least one locus with two alleles.
    const struct {
        std::string text;
        Selection selection;
        const char* error;  // empty: accepted
    } cases[] = {
        {Generated(2, 1, 1), FirstIsMixture(1), "f.gen: 1 source chosen; expected at least 2."},
        {Generated(252, 1, 1), FirstIsMixture(251), "f.gen: 251 sources chosen; the engine takes at most 250."},
        {Generated(251, 1, 1), FirstIsMixture(250), ""},
        // 98 individuals carry alleles 100..198: 99 alleles, the most the codes 0..98 hold.
        {Generated(3, 98, 1, true), FirstIsMixture(2), ""},
        {Generated(3, 99, 1, true), FirstIsMixture(2), "f.gen: locus 1 (L1) has 100 different alleles in the chosen samples; the engine takes at most 99 per locus."},
        {Generated(3, 1, 200000), FirstIsMixture(2), ""},
        {Generated(3, 1, 200001), FirstIsMixture(2), "f.gen: 200001 loci to convert; the engine takes at most 200000."},
        {Generated(3, 200000, 1), Selection{{{1, 0, 0}, {2, 0, 0}}, 0}, ""},
        {Generated(3, 200001, 1), Selection{{{1, 0, 0}, {2, 0, 0}}, 0}, "f.gen, line 3: the mixture, sample 1 (i), has 200001 individuals; the engine takes at most 200000."},
        {"t\nA\nPop\na , 0101\nPop\nb , 0101 \nPop\nc , 0000\n", FirstIsMixture(2), "f.gen: no locus has two alleles or more in the chosen samples; expected at least one."},
    };
    // An error case passes when the message starts with the expected text, so trailing
    // explanations can change freely.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const GenepopData d = Parse(c.text);
        const std::string e = ErrorOf([&] { Convert(d, c.selection); });
        if (*c.error == '\0') {
            EXPECT_EQ(e, "(no error)");
        } else {
            EXPECT_EQ(e.substr(0, std::string(c.error).size()), c.error) << e;
        }
    }
    // At the top of the range the codes still stay clear of the missing code.
    const EngineData top = Convert(Parse(Generated(3, 98, 1, true)), FirstIsMixture(2));
    // The 99 alleles 100..198 take codes 0..98; the last mixture individual, k = 97, carries 197
    // and 198, so its code is 9798 and no allele code is ever 99.
    EXPECT_EQ(top.loci[0].alleles.size(), 99u);
    EXPECT_EQ(top.mixture.back()[0], GenotypeCode(97, 98));
}

namespace {

// One bundled file, with the mixture and source sample indices and the published minimum and
// maximum allele counts per locus.
struct RealCase {
    const char* file;
    int mixture;               // 0-based
    std::vector<int> sources;  // 0-based
    int minAlleles, maxAlleles;  // over all samples, as published
};

// Reads the recoding table text into both directions, (locus, GENEPOP allele) to code and (locus,
// code) to allele; the second map is filled through `back`.
std::map<std::pair<int, int>, int> TableCodes(const std::string& table, std::map<std::pair<int, int>, int>& back)
{
    // (locus, GENEPOP allele) -> engine code, and (locus, engine code) -> GENEPOP allele.
    std::map<std::pair<int, int>, int> forward;
    std::istringstream in(table);
    std::string line;
    // The header line is consumed and checked first, so the loop sees only data rows.
    std::getline(in, line);
    EXPECT_EQ(line, "locus,locus_name,genepop_allele,engine_code");
    std::vector<std::string> f;
    while (std::getline(in, line)) {
        EXPECT_TRUE(SplitCsvLine(line, f));
        // Field 1, the locus name, is not needed for the maps.
        const int locus = std::stoi(f[0]), allele = std::stoi(f[2]), code = std::stoi(f[3]);
        forward[{locus, allele}] = code;
        back[{locus, code}] = allele;
    }
    return forward;
}

}  // namespace

TEST(Convert, RealFilesRoundTripThroughTheRecodingTable)
{
    const RealCase cases[] = {
        {"microbov/microbov.gen", 0, {1, 2, 3, 4, 5, 9, 11, 14}, 5, 22},
        {"nancycats/nancycats.gen", 16, {0, 1, 2, 3, 4, 5}, 8, 18},
        {"alewife/alewife.gen", 9, {0, 3, 8, 12, 16, 20}, 4, 17},
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.file);
        const GenepopData d = ReadGenepop(std::string(GENEPOP_DATA_DIR) + "/" + c.file);
        Selection sel;
        sel.mixture = c.mixture;
        // Source k gets G1 = k and G2 = 1 - k, so no two sources share a factor pair.
        for (size_t k = 0; k < c.sources.size(); ++k) sel.sources.push_back({c.sources[k], double(k), 1.0 - double(k)});
        const EngineData e = Convert(d, sel);
        // Loci are not dropped here, so index l means the same locus in d and in e.
        ASSERT_EQ(e.loci.size(), d.loci.size());  // every locus is polymorphic here

        std::string error;
        datareader::SourceFile src;
        error = datareader::ReadSource(SourceFileText(e), src);
        ASSERT_EQ(error, "");
        datareader::MixtureFile mix;
        error = datareader::ReadMixture(MixtureFileText(e), src.num_sources, src.num_loci, mix);
        ASSERT_EQ(error, "");
        std::map<std::pair<int, int>, int> back;
        const auto forward = TableCodes(RecodingTableText(e), back);

        const Sample& m = d.samples[static_cast<size_t>(c.mixture)];
        ASSERT_EQ(mix.num_mixture, static_cast<int>(m.individuals.size()));
        for (size_t i = 0; i < m.individuals.size(); ++i) {
            for (size_t l = 0; l < d.loci.size(); ++l) {
                const int g = mix.codes[i][l];
                const int locus = static_cast<int>(l) + 1;
                // A hundreds digit of 99 maps back to GENEPOP's missing allele 0, and any other
                // digit goes through the table, e.g. 9903 gives a = 0 and b = the allele coded 3.
                const int a = g / 100 == 99 ? 0 : back.at({locus, g / 100});
                const int b = g % 100 == 99 ? 0 : back.at({locus, g % 100});
                ASSERT_EQ(a, m.individuals[i].genotypes[l].a) << "individual " << i << " locus " << l;
                ASSERT_EQ(b, m.individuals[i].genotypes[l].b) << "individual " << i << " locus " << l;
            }
        }
        // Counts recomputed from the GENEPOP genotypes through the table.
        for (size_t s = 0; s < c.sources.size(); ++s) {
            const Sample& sample = d.samples[static_cast<size_t>(c.sources[s])];
            for (size_t l = 0; l < d.loci.size(); ++l) {
                const int locus = static_cast<int>(l) + 1;
                // One counter per engine code of this locus; missing alleles (0) are skipped, as
                // the engine file leaves them out.
                std::vector<int> counts(e.loci[l].alleles.size(), 0);
                for (const Individual& ind : sample.individuals) {
                    for (int allele : {ind.genotypes[l].a, ind.genotypes[l].b}) {
                        if (allele != 0) ++counts[static_cast<size_t>(forward.at({locus, allele}))];
                    }
                }
                const datareader::Locus& read = src.loci[s][l];
                ASSERT_EQ(read.counts, counts);
                // Each locus entry starts with its 1-based number and a 0, and it ends with the
                // sum of its counts.
                ASSERT_EQ(read.label, locus);
                ASSERT_EQ(read.value, 0);
                int sum = 0;
                for (int n : counts) sum += n;
                ASSERT_EQ(read.closing, sum);
            }
        }

        // With every sample chosen, the allele numbers are those published for the file.
        Selection all;
        all.mixture = 0;
        // Every sample other than 0 becomes a source, so the allele numbers take in all samples,
        // the mixture included.
        for (int s = 1; s < static_cast<int>(d.samples.size()); ++s) all.sources.push_back({s, 0, 0});
        // The cap and the size guard keep this Convert call within the engine's source limit.
        if (all.sources.size() > static_cast<size_t>(kMaxSources)) all.sources.resize(kMaxSources);
        std::vector<size_t> sizes;
        if (d.samples.size() <= static_cast<size_t>(kMaxSources) + 1) {
            for (const EngineLocus& locus : Convert(d, all).loci) sizes.push_back(locus.alleles.size());
            EXPECT_EQ(*std::min_element(sizes.begin(), sizes.end()), static_cast<size_t>(c.minAlleles));
            EXPECT_EQ(*std::max_element(sizes.begin(), sizes.end()), static_cast<size_t>(c.maxAlleles));
        }
    }
}

TEST(Convert, AlleleSeenOnlyInTheMixtureGetsZeroCounts)
{
    // Cats of colony 17 as the mixture against colonies 1 and 2 only: some of its alleles
    // are in neither colony and must still have a code, with zero counts in both.
    const GenepopData d = ReadGenepop(std::string(GENEPOP_DATA_DIR) + "/nancycats/nancycats.gen");
    // Sample index 16 is colony 17, and samples 0 and 1 are the only sources.
    const EngineData e = Convert(d, Choose({{0, 0, 0}, {1, 0, 0}}, 16));
    int onlyInMixture = 0;
    for (size_t l = 0; l < e.loci.size(); ++l) {
        for (size_t c = 0; c < e.loci[l].alleles.size(); ++c) {
            // A (locus, code) pair with zero counts in both sources can only come from the
            // mixture.
            if (e.sources[0].counts[l][c] == 0 && e.sources[1].counts[l][c] == 0) ++onlyInMixture;
        }
    }
    EXPECT_GT(onlyInMixture, 0);
}
