// orvanta-diagnose as a user runs it: the table, the verdict, the exports and refused input.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TempDir.h"

namespace {

// The fixture traces are in the folder the build names as DIAGNOSE_DATA_DIR, and the trailing
// slash lets paths be built by plain concatenation.
const std::string Data = DIAGNOSE_DATA_DIR "/";

// status stays -1 unless the tool exited normally, for instance when the 60-second timeout or a
// signal ends it.
struct Result {
    int status = -1;
    std::string out, err;
};

// Runs the built tool through the shell from inside dir, so relative names in args, and any file
// the tool writes, resolve there. stdout and stderr are captured in out.txt and err.txt and read
// back, and stdin is /dev/null so a tool that waits for input cannot hang the test.
Result Diagnose(const TempDir& dir, const std::string& args)
{
    const std::string cmd = "cd '" + dir.path().string() + "' && timeout 60 '" DIAGNOSE_PATH "' " + args
                          + " >out.txt 2>err.txt </dev/null";
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir.Read("out.txt"), dir.Read("err.txt")};
}

// Only newline-ended text makes a line: a trailing fragment without '\n' is dropped, and empty
// text gives no lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Returns the 0-based, tab-separated field k. The last field has no tab after it, so find gives
// npos and substr takes the rest of the line.
std::string Field(const std::string& line, size_t k)
{
    size_t start = 0;
    for (size_t i = 0; i < k; ++i) start = line.find('\t', start) + 1;
    return line.substr(start, line.find('\t', start) - start);
}

// The paths go unquoted into the shell command, so the data folder's path must hold no spaces.
const std::string Four = Data + "chain1UP.out " + Data + "chain2UP.out " + Data + "chain3UP.out " + Data + "chain4UP.out";

}  // namespace

TEST(DiagnoseCli, TableOfFourChainsWithLabelsAndAVerdict)
{
    TempDir dir;
    const Result r = Diagnose(dir, "--labels " + Data + "labels.txt " + Four);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    // One header line, then 6 rows (loglik, w and the four coefficients), 6 source shares and 9
    // model rows, model_1 to model_9.
    ASSERT_EQ(lines.size(), 1u + 6 + 6 + 9);
    EXPECT_EQ(lines[0], "variable\tmean\tmedian\tsd\tmad\tq5\tq95\trhat\tess_bulk\tess_tail\tmcse_mean\tchain_spread");
    const char* names[] = {"loglik", "w", "b_const", "b_G1", "b_G2", "b_G1xG2", "x_Zebu", "x_Somba",
                           "x_N'Dama", "x_Lagunaire", "x_Aubrac", "x_Charolais", "model_1"};
    for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(Field(lines[i + 1], 0), names[i]);
    // Field 11 is chain_spread; loglik is not a model row, so it is NA.
    EXPECT_EQ(Field(lines[1], 11), "NA");                 // chain_spread only for models
    EXPECT_EQ(Field(lines.back(), 0), "model_9");
    EXPECT_NE(Field(lines.back(), 11), "NA");
    // These short chains fall short, and the verdict says which and what to do.
    EXPECT_NE(r.err.find("Verdict: the chains are not yet long enough to trust."), std::string::npos) << r.err;
    // The exact R-hat and bulk ESS of these fixtures are pinned, so a change to the estimators
    // shows here as well as in the convergence tests.
    EXPECT_NE(r.err.find("loglik (R-hat 1.19219, bulk ESS 19"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Try: longer chains"), std::string::npos) << r.err;
}

TEST(DiagnoseCli, BurnInDropsRowsAndOneChainIsAdvisedToBeFour)
{
    TempDir dir;
    const Result all = Diagnose(dir, Data + "chain1UP.out");
    // Cutting 49 rows must change the mean of loglik, which is field 1 of the first data row.
    const Result cut = Diagnose(dir, "--burn-in 49 " + Data + "chain1UP.out");
    ASSERT_EQ(cut.status, 0) << cut.err;
    EXPECT_NE(Field(Lines(all.out)[1], 1), Field(Lines(cut.out)[1], 1));
    EXPECT_NE(cut.err.find("more chains (trellin --chains 4)"), std::string::npos) << cut.err;
    // chain1UP.out holds 149 draws, so a burn-in of 149 leaves none and the tool must refuse with
    // status 1.
    const Result none = Diagnose(dir, "--burn-in 149 " + Data + "chain1UP.out");
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "orvanta-diagnose: " + Data + "chain1UP.out: no sample is left after a burn-in of 149 rows.\n");
}

TEST(DiagnoseCli, ExportsForPosteriorAndTraceViewers)
{
    TempDir dir;
    const Result r = Diagnose(dir, "--draws draws.tsv --tracer run " + Data + "chain1UP.out " + Data + "chain2UP.out");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto draws = Lines(dir.Read("draws.tsv"));
    // A header plus 149 draws from each of two chains.
    ASSERT_EQ(draws.size(), 1u + 2 * 149);
    EXPECT_EQ(draws[0], ".chain\t.iteration\t.draw\tloglik\tw\tmodel\tb_const\tb_G1\tb_G2\tb_G1xG2\tx_1\tx_2\tx_3\tx_4\tx_5\tx_6");
    // The 19 characters are three one-digit fields, the 12-character loglik and five tabs.
    EXPECT_EQ(draws[1].substr(0, 19), "1\t1\t1\t-4766.792392\t");
    // .draw runs on across chains while .iteration restarts, so chain 2's first row is draw 150.
    EXPECT_EQ(draws[150].substr(0, 8), "2\t1\t150\t");
    const auto log = Lines(dir.Read("run_chain2.log"));
    // One header row whose first field is "state", then one row per draw of chain 2.
    ASSERT_EQ(log.size(), 150u);
    EXPECT_EQ(Field(log[0], 0), "state");
    EXPECT_EQ(Field(log[1], 0), "310");
    EXPECT_TRUE(dir.Read("run_chain1.log").size() > 0);
}

TEST(DiagnoseCli, RefusedInputNamesTheFileAndLine)
{
    TempDir dir;
    dir.Write("np.out", "    1.000000    0.5    0.5    0.2    0.3    0.2    0.3    0.2    0.3\n");
    dir.Write("p.out", "     10   3    0.200000    0.300000    0.500000   4    0.1    0.2    0.3    0.4\n");
    dir.Write("notes.txt", "my notes about the run\n");
    dir.Write("three.out", "10 -5.0 0.5 2 0 1 0 0 0.2 0.3 0.5\n20 -5.0 0.5 2 0 1 0 0 0.2 0.3 0.5\n");
    dir.Write("two.out", "10 -5.0 0.5 2 0 1 0 0 0.4 0.6\n");
    dir.Write("ragged.out", "10 -5.0 0.5 2 0 1 0 0 0.4 0.6\n20 -5.0 0.5 2 0 1 0 0 0.4\n");
    dir.Write("word.out", "10 -5.0 0.5 2 0 1 0 0 0.4 0.6\n20 -5.0 0.5 2 0 x 0 0 0.4 0.6\n");
    dir.Write("empty.out", "");
    dir.Write("huge.out", "1e99 -5.0 0.5 2 0 1 0 0 0.4 0.6\n");  // found by fuzzing: no integer holds it
    ::mkdir((dir / "folder.out").c_str(), 0755);
    ::mkfifo((dir / "fifo.out").c_str(), 0600);
    // Every refusal must exit 1, print only the prefixed message to stderr and write nothing to
    // stdout. Names are relative because Diagnose runs inside dir.
    const struct {
        std::string args, message;
    } cases[] = {
        {"np.out", "np.out: line 1: 9 columns, a sample trace has at least 10 (iteration, log-likelihood, w, model, "
                   "4 coefficients, 2 or more shares)."},
        {"p.out", "p.out: line 1: column 4 is 0.3, expected a model number from 1 to 9: is this a sample trace "
                  "(prefixUP.out)?"},
        {"notes.txt", "notes.txt: line 1: expected a number in column 1, found \"my\"."},
        {"missing.out", "missing.out: can't read it: No such file or directory."},
        {"folder.out", "folder.out: can't read it: it is a directory."},
        {"fifo.out", "fifo.out: can't read it: it is not a regular file."},
        {"/dev/zero", "/dev/zero: can't read it: it is not a regular file."},
        {"empty.out", "empty.out: the file holds no sample."},
        {"huge.out", "huge.out: line 1: column 1 is 1e+99, expected an iteration number: is this a sample trace "
                     "(prefixUP.out)?"},
        {"ragged.out", "ragged.out: line 2: 9 columns, the lines before have 10."},
        {"word.out", "word.out: line 2: expected a number in column 6, found \"x\"."},
        {"two.out three.out", "three.out: 11 columns, but two.out has 10: the chains must come from one configuration."},
        {"--labels notes.txt two.out", "the labels name 1 sources, the traces hold 2."},
    };
    for (const auto& c : cases) {
        const Result r = Diagnose(dir, c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.err, "orvanta-diagnose: " + c.message + "\n") << c.args;
        EXPECT_EQ(r.out, "") << c.args;
    }
}

// Usage mistakes exit 2 with the message followed by a pointer to --help, while --help itself
// exits 0 and prints to stdout.
TEST(DiagnoseCli, UsageErrorsExitWithTwo)
{
    TempDir dir;
    const struct {
        std::string args, message;
    } cases[] = {
        {"", "no trace given"},
        {"--frobnicate x.out", "unknown option '--frobnicate'"},
        {"--burn-in -3 x.out", "option '--burn-in': '-3' is not a number of rows"},
        {"x.out --labels", "option '--labels' needs a value"},
    };
    for (const auto& c : cases) {
        const Result r = Diagnose(dir, c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err, "orvanta-diagnose: " + c.message + ". Try 'orvanta-diagnose --help'.\n") << c.args;
    }
    const Result help = Diagnose(dir, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: orvanta-diagnose [options] TRACE..."), std::string::npos);
}
