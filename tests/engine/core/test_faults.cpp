// Hostile input and failing output: the engine stops with status 1 and a message naming the
// cause, never hangs (each run is guarded by a timeout), never reports a failure as success,
// and leaves the files of an earlier run as they were.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "EngineFolder.h"
#include "core/Driver.h"
#include "core/FatalStop.h"
#include "Fixtures.h"

namespace fs = std::filesystem;

namespace {

// Every test starts in the EngineFolder directory with copies of the two-source example data and a
// freshly written default configuration. A test then spoils one setting, file or output and runs
// the engine.
class Faults : public EngineFolder {
protected:
    void SetUp() override
    {
        EngineFolder::SetUp();
        fs::copy_file(std::string(TEST_DATA_DIR) + "/two_source.dat", dir_ / "source.dat");
        fs::copy_file(std::string(TEST_DATA_DIR) + "/two_mixture.dat", dir_ / "mixture.dat");
        // Called with no arguments, Configure writes the configuration unaltered, so every test
        // starts from the same inputs.
        Configure();
    }

    // The run configuration with one line replaced: 1-based line number and its new text.
    void Configure(int line = 0, const std::string& text = "", const std::string& flags = "0 0")
    {
        std::string lines[20] = {
            "parameters of the chain: sample size, thinning interval, and burn in period", "20 5 10",
            "epsilon values for w, x, and p", "0.300000 0.100000 0.060000",
            "variance for loglinear parameters, alphaX proposal, and gamma parameters",
            "10.000000 5.500000 1.000000 1.000000", "seed for the random number generator", "12345 678910",
            "option (1=RJMCMC, 0=MCMC) - initial model", "1 2", "Output files name", "output", "Generation",
            "1", "Source file name", "source.dat", "Mixture file name", "mixture.dat",
            "Optional output files (boolean) : NP sources alleles frequencies", flags};
        // A line of 0 (the default) replaces nothing. A line of 20 overrides the flags argument,
        // because flags was already placed in the array.
        if (line > 0) lines[line - 1] = text;
        // Binary mode writes each "\n" as is, so the file has the same bytes on every platform.
        std::ofstream out(dir_ / "inival.dat", std::ios::binary);
        for (const std::string& l : lines) out << l << "\n";
    }
    // Every test runs the engine through this wrapper, so all runs in this file pass the same
    // three arguments to EngineFolder::Run.
    EngineRun Run() { return EngineFolder::Run("", false, 30); }
};

// The size test comes first: with end longer than text, the subtraction would wrap around and
// compare would throw. For example, EndsWith("ab", "abc") is false at the size test.
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// Writes to /dev/full always fail with "No space left on device". Each output in turn is made a
// link to it, so both the .out writer and the .art writer must report the failure.
TEST_F(Faults, AFullDiskIsAFailedRunNeverADoneOne)
{
    for (const char* name : {"outputUP.out", "output.art"}) {
        SCOPED_TRACE(name);
        // Both names are cleared each round, so only the output under test is linked to /dev/full.
        fs::remove(dir_ / "outputUP.out");
        fs::remove(dir_ / "output.art");
        fs::create_symlink("/dev/full", dir_ / name);
        const EngineRun r = Run();
        EXPECT_EQ(r.status, 1);
        // The failure must be the last thing printed, and it must carry the system's own error
        // text.
        EXPECT_TRUE(EndsWith(r.out, std::string("couldn't write ") + name + ": No space left on device.\n")) << r.out;
        // Any "100" in the output fails the test. This rules out output reporting the run as done,
        // as the test name puts it, in the form the test checks.
        EXPECT_EQ(r.out.find("100"), std::string::npos) << r.out;
    }
}

TEST_F(Faults, AnOutputThatCannotBeOpenedLeavesTheEarlierRunsFilesUntouched)
{
    // Flags "1 1" turn on the NP and per-source outputs, so the first run leaves all five files
    // that the rounds below check.
    Configure(0, "", "1 1");
    ASSERT_EQ(Run().status, 0);
    // The loop below starts blocking at index 1, so outputUP.out is never blocked. It serves as
    // the reference in the permission check at the end.
    const char* outputs[] = {"outputUP.out", "output.art", "outputNP.out", "output_P_source_1.out", "output_P_source_2.out"};
    std::string earlier[5];
    for (int i = 0; i < 5; ++i) {
        earlier[i] = File(outputs[i]);
        ASSERT_FALSE(earlier[i].empty()) << outputs[i];
    }
    // A later output that can't be written (a directory in its place, which even root can't
    // open for writing): every earlier file stays byte for byte as it was.
    for (int blocked = 1; blocked < 5; ++blocked) {
        SCOPED_TRACE(outputs[blocked]);
        fs::remove(dir_ / outputs[blocked]);
        // A directory at the output's path makes opening it for writing fail.
        fs::create_directory(dir_ / outputs[blocked]);
        // New seeds change the chain, so a rewritten file would differ from its earlier bytes.
        // Equal bytes therefore show the file was not touched.
        Configure(8, "999 888", "1 1");  // another chain: it would rewrite every file
        const EngineRun r = Run();
        EXPECT_EQ(r.status, 1);
        // The whole output is compared, so the open failure must be the only thing printed.
        EXPECT_EQ(r.out, std::string("couldn't open ") + outputs[blocked] + " for writing.\n");
        for (int i = 0; i < 5; ++i)
            if (i != blocked) {
                EXPECT_EQ(File(outputs[i]), earlier[i]) << outputs[i];
            }
        // The blocked file's earlier content is put back, so the next round starts from all five
        // earlier files.
        fs::remove(dir_ / outputs[blocked]);
        std::ofstream(dir_ / outputs[blocked], std::ios::binary) << earlier[blocked];
    }
    if (::geteuid() != 0) {  // permissions bind only other users
        // With only the owner's read bit set, opening output.art for writing fails for a user
        // other than root. outputUP.out must then still match the first run.
        fs::permissions(dir_ / "output.art", fs::perms::owner_read);
        EXPECT_EQ(Run().status, 1);
        EXPECT_EQ(File("outputUP.out"), earlier[0]);
    }
}

TEST_F(Faults, SettingsAndCountsOutsideTheirBoundsAreRefusedNamingThem)
{
    const struct {
        int line;
        const char* text;
        const char* message;
    } cases[] = {
        {6, "10 5.5 1e308 1", "inival.dat: the gamma parameter aTau is 1e+308, expected 1e-06 to 10000.\n"},
        {6, "10 5.5 1e39 1", "inival.dat: the gamma parameter aTau is 1e+39, expected 1e-06 to 10000.\n"},
        {6, "10 5.5 1 1e38", "inival.dat: the gamma parameter bTau is 1e+38, expected 1e-06 to 10000.\n"},
        {6, "1e300 5.5 1 1", "inival.dat: the variance for the loglinear parameters is 1e+300, expected 1e-06 to 1e+06.\n"},
        {6, "10 1e9 1 1", "inival.dat: the AlphaX proposal variance is 1e+09, expected 0 to 1e+06.\n"},
    };
    for (const auto& c : cases) {
        Configure(c.line, c.text);
        const EngineRun r = Run();
        EXPECT_EQ(r.status, 1) << c.text;
        EXPECT_EQ(r.out, c.message) << c.text;
        // No outputUP.out may exist, so each setting is refused before any output is created.
        EXPECT_FALSE(fs::exists(dir_ / "outputUP.out")) << c.text;
    }
    // The configuration is restored, so the data-file checks below fail only on the data.
    Configure();

    // An allele count whose + 1 would overflow, and factors beyond the log-linear model's range.
    std::string source = File("source.dat");
    const std::string original = source;
    // The first "14 6" holds the counts of alleles 1 and 2 of locus 1 of source 1. Its two
    // characters "14" become 2147483647, the largest 32-bit int.
    const size_t counts = source.find("14 6");
    ASSERT_NE(counts, std::string::npos);
    source.replace(counts, 2, "2147483647");
    std::ofstream(dir_ / "source.dat", std::ios::binary) << source;
    EngineRun r = Run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "source data file source.dat: the count of allele 1 of locus 1 of source 1 is 2147483647, "
                     "expected at most 1000000000.\n");
    // The source file is restored, so the mixture check below fails only on the mixture.
    std::ofstream(dir_ / "source.dat", std::ios::binary) << original;

    std::string mixture = File("mixture.dat");
    // The first "1.5" in the mixture file is G2 of source 1. Its three characters become 2601,
    // beyond the limit of 1000 the message names.
    const size_t g2 = mixture.find("1.5");
    ASSERT_NE(g2, std::string::npos);
    mixture.replace(g2, 3, "2601");
    std::ofstream(dir_ / "mixture.dat", std::ios::binary) << mixture;
    r = Run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "mixture data file mixture.dat: G2 of source 1 is 2601, expected -1000 to 1000: rescale the "
                     "factors (centre and scale them).\n");
}

// A FIFO opened for reading with no writer blocks the reader. Refusing anything that is not a
// regular file before reading it keeps such inputs from hanging a run.
TEST_F(Faults, OnlyRegularFilesAreRead)
{
    ASSERT_EQ(::mkfifo((dir_ / "fifo.dat").c_str(), 0600), 0);
    fs::create_directory(dir_ / "folder.dat");
    const struct {
        int line;
        const char* name;
        const char* message;
    } cases[] = {
        {16, "fifo.dat", "source data file fifo.dat is a FIFO, expected a regular file.\n"},
        {16, "folder.dat", "source data file folder.dat is a directory, expected a regular file.\n"},
        {18, "/dev/zero", "mixture data file /dev/zero is a character device, expected a regular file.\n"},
        {18, "fifo.dat", "mixture data file fifo.dat is a FIFO, expected a regular file.\n"},
    };
    for (const auto& c : cases) {
        Configure(c.line, c.name);
        const EngineRun r = Run();
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.out, c.message) << c.name;
    }
    Configure();
    fs::remove(dir_ / "inival.dat");
    // The configuration file itself is replaced by a FIFO, and it must be refused with the same
    // kind of message.
    ASSERT_EQ(::mkfifo((dir_ / "inival.dat").c_str(), 0600), 0);
    const EngineRun r = Run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "the run configuration inival.dat is a FIFO, expected a regular file.\n");
}

TEST_F(Faults, AFileLargerThanAnyValidInputIsRefusedUnread)
{
    // Sparse: no disk is used, and nothing of it may be read.
    fs::resize_file(dir_ / "source.dat", (1LL << 30) + 1);
    const EngineRun r = Run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "source data file source.dat is 1073741825 bytes long, more than any valid input (at most "
                     "1073741824).\n");

    // A token far longer than any value is refused at its 64th character.
    std::ofstream(dir_ / "source.dat", std::ios::binary) << "header\n" << std::string(100000, '7') << " 2\n";
    // The 100000-digit token sits where the number of sources is expected. Only the first 60
    // characters are compared, because the rest of the message quotes the token in shortened form.
    const EngineRun t = Run();
    EXPECT_EQ(t.status, 1);
    EXPECT_EQ(t.out.substr(0, 60), "source data file source.dat: expected the number of sources ");
}

TEST(NonFinite, AParameterThatIsNotFiniteStopsTheChainNamingIt)
{
    // A handler that throws turns the fatal stop into a catchable exception. It is reset to
    // nullptr at the end of the test.
    SetFatalStopHandler([](const char* message) { throw std::runtime_error(message); });
    // Every value CheckFiniteState looks at below is set finite first, so the first call must
    // pass.
    auto S = TwoSourceExample();
    S->cfg.Generation = 1;
    S->LogLikelihood = -100;
    S->w = 0.5;
    S->AlphaVariance = 1;
    for (int s = 0; s < 2; ++s) {
        S->x[s] = 0.5;
        S->AlphaX[s] = 1;
    }
    EXPECT_NO_THROW(CheckFiniteState(*S, 7));
    // Index 1 in the code is "source 2" in the message, because sources are counted from 1 there.
    S->AlphaX[1] = std::numeric_limits<double>::infinity();
    try {
        CheckFiniteState(*S, 7);
        // Reached only if CheckFiniteState returned without stopping.
        ADD_FAILURE() << "no stop";
    } catch (const std::runtime_error& e) {
        // rfind with position 0 matches only at the start, so this is a starts-with test.
        EXPECT_EQ(std::string(e.what()).rfind("the chain stopped at iteration 7: AlphaX of source 2 is inf, not a "
                                              "finite number.", 0), 0u) << e.what();
    }
    S->AlphaX[1] = 1;
    S->LogLikelihood = std::numeric_limits<long double>::quiet_NaN();
    try {
        CheckFiniteState(*S, 9);
        ADD_FAILURE() << "no stop";
    } catch (const std::runtime_error& e) {
        // Only the text up to "is" is checked; how the NaN value prints is left open.
        EXPECT_NE(std::string(e.what()).find("iteration 9: the log-likelihood is"), std::string::npos) << e.what();
    }
    // The handler is reset so that tests run later get the default stop.
    SetFatalStopHandler(nullptr);
}
