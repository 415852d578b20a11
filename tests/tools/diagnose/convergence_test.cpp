// The statistics against values the posterior R package computed for the same draws
// (data/expected.R made data/expected_*.tsv).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "diagnose/Report.h"

using namespace diagnostics;

namespace {

// The expected tables and fixture traces share the DIAGNOSE_DATA_DIR folder.
const std::string Data = DIAGNOSE_DATA_DIR "/";

using Expected = std::map<std::string, std::map<std::string, double>>;

// Reads a tab-separated table whose first line is the header and whose column 0 names the
// variable. "NA" becomes NaN, "Inf" becomes infinity, and every other field goes through
// std::stod, which throws on text. A file that cannot be opened gives an empty map.
Expected ReadExpected(const std::string& name)
{
    std::ifstream in(Data + name);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> header;
    std::istringstream h(line);
    for (std::string f; std::getline(h, f, '\t');) header.push_back(f);
    Expected e;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string variable, field;
        std::getline(row, variable, '\t');
        // c starts at 1 because header[0] is the variable column.
        for (size_t c = 1; std::getline(row, field, '\t'); ++c)
            e[variable][header[c]] = field == "NA" ? NAN : field == "Inf" ? INFINITY : std::stod(field);
    }
    return e;
}

// rhat within 0.001, ESS within 1 %, the other figures to rounding; NA where R has NA.
void ExpectAgrees(const std::vector<TableRow>& rows, const Expected& expected, const std::string& fixture)
{
    // Equal counts, together with the lookup of each of our names below, mean that no variable is
    // missing or extra on either side.
    ASSERT_EQ(rows.size(), expected.size()) << fixture;
    for (const TableRow& r : rows) {
        const std::string where = fixture + " " + r.variable;
        ASSERT_TRUE(expected.count(r.variable)) << where;
        const auto& e = expected.at(r.variable);
        const std::pair<const char*, double> ours[] = {
            {"mean", r.s.mean}, {"median", r.s.median}, {"sd", r.s.sd}, {"mad", r.s.mad}, {"q5", r.s.q5},
            {"q95", r.s.q95}, {"rhat", r.s.rhat}, {"ess_bulk", r.s.essBulk}, {"ess_tail", r.s.essTail},
            {"mcse_mean", r.s.mcseMean}};
        for (const auto& [name, value] : ours) {
            const double want = e.at(name);
            // An expected NaN or infinity cannot be compared with a tolerance. NaN must meet NaN,
            // and an infinity must be matched exactly, sign included.
            if (std::isnan(want) || std::isinf(want)) {
                EXPECT_EQ(std::isnan(value), std::isnan(want)) << where << " " << name << " " << value;
                if (std::isinf(want)) {
                    EXPECT_EQ(value, want) << where << " " << name;
                }
                continue;
            }
            const std::string n = name;
            // R-hat gets an absolute 0.001. ESS (rfind at 0 tests the prefix) gets 1 % of the
            // expected value, so 400 allows ±4. Every other figure gets a relative 1e-9 with a
            // floor of 1, so values near zero get an absolute 1e-9.
            const double tolerance = n == "rhat" ? 1e-3
                                   : n.rfind("ess", 0) == 0 ? 0.01 * want
                                   : 1e-9 * std::max(1.0, std::fabs(want));
            EXPECT_NEAR(value, want, tolerance) << where << " " << name;
        }
    }
}

// A failed load is a non-fatal failure, and the table is still computed from whatever the set
// holds.
std::vector<TableRow> TableOf(const std::vector<std::string>& files, long long burnIn = 0)
{
    std::vector<std::string> paths;
    for (const auto& f : files) paths.push_back(Data + f);
    ChainSet set;
    std::string error;
    EXPECT_TRUE(LoadChains(paths, burnIn, {}, set, error)) << error;
    return DiagnosticTable(set);
}

}  // namespace

TEST(Convergence, FourChainsAgreeWithThePosteriorPackage)
{
    ExpectAgrees(TableOf({"chain1UP.out", "chain2UP.out", "chain3UP.out", "chain4UP.out"}),
                 ReadExpected("expected_four.tsv"), "four chains");
}

TEST(Convergence, OneChainIsSplitInTwo)
{
    ExpectAgrees(TableOf({"chain1UP.out"}), ReadExpected("expected_single.tsv"), "one chain");
}

TEST(Convergence, DriftConstantColumnsAndAnOddLength)
{
    // 121 draws: the middle one is left out of the split; b_const and b_G1xG2 are constant
    // (NA as in posterior); the model switches once (R-hat infinite).
    const auto rows = TableOf({"driftUP.out"});
    ExpectAgrees(rows, ReadExpected("expected_drift.tsv"), "drift");
    // Beyond agreeing with R, x_1's R-hat must clearly flag the drift.
    for (const TableRow& r : rows)
        if (r.variable == "x_1") {
            EXPECT_GT(r.s.rhat, 1.5);
        }
}

TEST(Convergence, UnequalChainsAreCutToTheShortest)
{
    std::ifstream in(Data + "chain2UP.out");
    std::string text, line;
    // Keeps the first 101 lines of chain 2, which the note below counts as 101 draws.
    for (int i = 0; i < 101 && std::getline(in, line); ++i) text += line + "\n";
    TempDir dir;
    dir.Write("shortUP.out", text);
    ChainSet set;
    std::string error;
    ASSERT_TRUE(LoadChains({Data + "chain1UP.out", dir / "shortUP.out"}, 0, {}, set, error)) << error;
    ASSERT_EQ(set.notes.size(), 1u);
    // Cutting to the shortest chain is reported in set.notes and is not an error.
    EXPECT_EQ(set.notes[0], "The chains hold 149, 101 draws: each is cut to its first 101.");
    ExpectAgrees(DiagnosticTable(set), ReadExpected("expected_unequal.tsv"), "unequal");
}

TEST(Convergence, BuildingBlocksOnHandWorkedCases)
{
    // Split: an odd middle draw is dropped; ranks of ties are averaged before the normal scores.
    const Draws x = {{1, 2, 3, 4, 5}};
    // Five draws are split into halves of two: the middle value 3 belongs to neither.
    const Draws split = SplitChains(x);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[0], (std::vector<double>{1, 2}));
    EXPECT_EQ(split[1], (std::vector<double>{4, 5}));
    // The ranks are taken over all chains pooled: values 1, 1, 2, 3 rank 1.5, 1.5, 3, 4, so the
    // first z is NormalQuantile((1.5 - 0.375) / 4.25).
    const Draws z = ZScale({{1, 1}, {2, 3}});
    // ranks 1.5, 1.5, 3, 4 of S = 4: (r - 3/8) / (S + 1/4)
    EXPECT_NEAR(z[0][0], NormalQuantile(1.125 / 4.25), 1e-15);
    EXPECT_EQ(z[0][0], z[0][1]);
    EXPECT_NEAR(NormalQuantile(0.975), 1.959963984540054, 1e-14);
    EXPECT_NEAR(NormalQuantile(1e-10), -6.361340902404056, 1e-12);
    EXPECT_NEAR(NormalQuantile(0.5), 0.0, 1e-15);
    // Type-7 quantile and R's mad.
    EXPECT_DOUBLE_EQ(Quantile({{1, 2, 3, 4}}, 0.05), 1.15);
    // The median is 3 and the absolute deviations are 2, 1, 0, 1, 97, whose median is 1; times R's
    // constant 1.4826 this gives 1.4826, and the outlier 100 has no effect.
    EXPECT_DOUBLE_EQ(Mad({{1, 2, 3, 4, 100}}), 1.4826);
    EXPECT_TRUE(std::isnan(EssBulk({{1, 2}})));  // fewer than 3 draws per split chain
}
