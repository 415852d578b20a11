// The engine as the front end sees it: a process with progress text and an exit status.
#include <gtest/gtest.h>

#include "EngineFolder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs the built engine as a child process in the directory provided by EngineFolder, then checks
// its stdout, its exit status and the files it writes.
class TrellinTest : public EngineFolder {
protected:
    // Runs trellin in the test directory; stdin closed ("closed") or /dev/null.
    EngineRun Run(bool closeStdin = true) { return EngineFolder::Run("", closeStdin, 60); }
    // Writes inival.dat with the chain line (sample size, thinning interval, burn-in) filled in.
    // It sets the output prefix "output", generation 1, and both optional outputs off, and ends
    // without a final newline.
    void WriteConfiguration(const std::string& chain)
    {
        std::ofstream(dir_ / "inival.dat", std::ios::binary)
            << "parameters of the chain: sample size, thinning interval, and burn in period\n"
            << chain << "\nepsilon values for w, x, and p\n0.300000 0.100000 0.060000\n"
            << "variance for loglinear parameters, alphaX proposal, and gamma parameters\n"
            << "10.000000 5.500000 1.000000 1.000000\nseed for the random number generator\n"
            << "12345 678910\noption (1=RJMCMC, 0=MCMC) - initial model\n" << "1 2\nOutput files name\noutput\nGeneration\n1\nSource file name\nsource.dat\n"
            << "Mixture file name\nmixture.dat\n"
            << "Optional output files (boolean) : NP sources alleles frequencies\n0 0";
    }
    void CopyData()
    {
        fs::copy_file(std::string(TEST_DATA_DIR) + "/two_source.dat", dir_ / "source.dat");
        fs::copy_file(std::string(TEST_DATA_DIR) + "/two_mixture.dat", dir_ / "mixture.dat");
    }
};

}  // namespace

// Files are checked in this order: inival.dat, then the source data, then the mixture. Each run
// adds one file, so the next missing one is reported, each time with status 1.
TEST_F(TrellinTest, MissingFilesStopAtOnceWithStatusOne)
{
    EngineRun r = Run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "couldn't open inival.dat for reading.\n");

    WriteConfiguration("4 25 0");
    r = Run(false);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "couldn't open source data file for reading.\n");

    fs::copy_file(std::string(TEST_DATA_DIR) + "/two_source.dat", dir_ / "source.dat");
    r = Run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "couldn't open mixture data file for reading.\n");
}

TEST_F(TrellinTest, HundredIterationsPrintEveryPercentage)
{
    CopyData();
    // 4 × 25 + 0 = 100 iterations, so every percentage from 0 to 100 is printed once.
    WriteConfiguration("4 25 0");
    const EngineRun r = Run();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string expected;
    for (int q = 0; q < 100; ++q) expected += std::to_string(q) + " ";
    EXPECT_EQ(r.out, expected + "100\n");
}

TEST_F(TrellinTest, ZeroIterationsCreateEmptyFiles)
{
    CopyData();
    // With zero iterations, only 0 and 100 are printed, and the UP and art files exist but are
    // empty.
    WriteConfiguration("0 25 0");
    const EngineRun r = Run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "0 100\n");
    EXPECT_TRUE(fs::exists(dir_ / "outputUP.out"));
    EXPECT_EQ(fs::file_size(dir_ / "outputUP.out"), 0u);
    EXPECT_EQ(fs::file_size(dir_ / "output.art"), 0u);
}

TEST_F(TrellinTest, ShortRunsSkipPercentagesButNeverRepeat)
{
    CopyData();
    // 3 × 10 + 7 = 37 iterations, so some percentages are skipped. The loop checks that the
    // printed values strictly rise and end at 100.
    WriteConfiguration("3 10 7");  // 37 iterations: rate lines every iteration
    const EngineRun r = Run();
    EXPECT_EQ(r.status, 0) << r.out;
    std::istringstream in(r.out);
    int previous = -1, q;
    while (in >> q) {
        EXPECT_GT(q, previous);
        previous = q;
    }
    EXPECT_EQ(previous, 100);
    // One rate line per iteration from k = 1, then the summary.
    const std::string art = File("output.art");
    // Each rate line is 55 bytes (two leading spaces, five 8-character values separated by three
    // spaces, and a newline). The 36 lines for k = 1..36 put the summary at byte 1980.
    EXPECT_EQ(art.find("Model"), 36u * 55u);
}

TEST_F(TrellinTest, BadInputStopsWithItsMessage)
{
    CopyData();
    // A thinning interval of 0 is refused with its message and status 1.
    WriteConfiguration("4 0 0");
    const EngineRun r = Run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "inival.dat: the thinning interval is 0, expected at least 1.\n");
}

TEST_F(TrellinTest, ImprovedRunsWriteTheSameFormatsReproduciblyWithTheirWidths)
{
    CopyData();
    // 20 × 5 + 40 = 140 iterations. The appended line selects the improved sampler.
    WriteConfiguration("20 5 40");
    {
        std::ofstream(dir_ / "inival.dat", std::ios::app) << "\nSampler (0=classic, 1=improved)\n1\n";
    }
    auto read = [this](const char* name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    ASSERT_EQ(Run().status, 0);
    const std::string trace = read("outputUP.out"), art = read("output.art");
    // The seeds in inival.dat are fixed, so a second run must reproduce both files byte for byte.
    ASSERT_EQ(Run().status, 0);
    EXPECT_EQ(read("outputUP.out"), trace);
    EXPECT_EQ(read("output.art"), art);

    // Lines for k = 45 to 135 (the schedule stops before 140), each of 4 + 4 + 2 fields; the
    // widths follow the rate line of the burn-in's end.
    std::istringstream lines(trace);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string f;
        int n = 0;
        while (fields >> f) ++n;
        EXPECT_EQ(n, 10) << line;
        ++count;
    }
    // A trace line is written every 5 iterations from k = 45 to 135, which gives (135 − 45)/5 + 1
    // = 19 lines.
    EXPECT_EQ(count, 19);
    const size_t widths = art.find("Proposal widths of the improved sampler, fixed from iteration 40 on.\n");
    ASSERT_NE(widths, std::string::npos) << art;
    EXPECT_NE(art.find("log y:", widths), std::string::npos);
    EXPECT_NE(art.find("logit w:", widths), std::string::npos);
    EXPECT_NE(art.find("Model ", widths), std::string::npos);
}
