// Whole runs with the incremental and with the plain likelihood: the same files.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "core/Driver.h"
#include "core/Inputs.h"
#include "core/Output.h"
#include "model/IncrementalLikelihood.h"
#include "model/model.h"

#include "EquivalenceRuns.h"

using namespace equivalence;

// Short runs here, of the data the long ones (tests/engine/long) leave out; a burn-in of 1
// puts the last iteration on a trace line.
TEST(IncrementalEquivalence, BundledExampleF0)
{
    // This runs the example data as F0. The last field, 1, is the burn-in that the note above says
    // puts the last iteration on a trace line.
    ExpectSameRun(kExample, {0, 300, 10, 1}, "example F0");
}

TEST(IncrementalEquivalence, SimulatedManyLociF1)
{
    // This runs the simulated 32-locus data set as F1, with the same burn-in of 1.
    ExpectSameRun(kSimulated, {1, 200, 10, 1}, "32 loci F1");
}

TEST(IncrementalEquivalence, EnvironmentSelectsThePlainEngine)
{
    struct Case {
        const char* value;  // nullptr: unset
        int32_t engine;
    };
    // Only the exact value "1" selects the literal engine. Unset, "0" and "yes" all keep the
    // incremental one.
    for (const Case& c : {Case{nullptr, IncrementalLikelihoodEngine}, Case{"1", LiteralLikelihoodEngine},
                          Case{"0", IncrementalLikelihoodEngine}, Case{"yes", IncrementalLikelihoodEngine}}) {
        if (c.value)
            setenv("ORVANTA_LITERAL", c.value, 1);
        else
            unsetenv("ORVANTA_LITERAL");
        auto S = NewState();
        SelectLikelihoodEngine(*S);
        EXPECT_EQ(S->LikelihoodEngine, c.engine) << (c.value ? c.value : "unset");
    }
    // The variable is cleared so that tests run later see the default engine.
    unsetenv("ORVANTA_LITERAL");
}

TEST(IncrementalEquivalence, TrellinWritesTheSameFilesWithEitherEngine)
{
    auto run = [](const fs::path& dir, bool literal) {
        std::ifstream in(kExample / "inival.dat");
        std::ostringstream text;
        std::string line;
        for (int k = 0; std::getline(in, line); ++k) {
            // Index k counts from 0, so k == 1 is the second line, the schedule (300 × 10 = 3000
            // iterations), and k == 11 is the output prefix line.
            if (k == 1) line = "300 10 0";           // schedule: 3000 iterations
            if (k == 11) line = "out";               // output prefix
            text << line << "\n";
        }
        std::string body = text.str();
        // The last "0 0" in the text is turned into "1 1", which turns on the optional outputs.
        body.replace(body.rfind("0 0"), 3, "1 1");  // NP and per-source traces on
        std::ofstream(dir / "inival.dat") << body;
        fs::copy_file(kExample / "source.dat", dir / "source.dat");
        fs::copy_file(kExample / "mixture.dat", dir / "mixture.dat");
        // The program runs in its own directory through the shell. Stdin comes from /dev/null, so
        // it cannot wait on the terminal, and the variable is set only for the literal run's
        // command.
        const std::string command = "cd '" + dir.string() + "' && " + (literal ? "ORVANTA_LITERAL=1 " : "")
                                    + "'" TRELLIN_PATH "' < /dev/null > stdout.txt 2>&1";
        const int status = std::system(command.c_str());
        // On failure, the run's captured console output is printed with the assertion.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::ifstream(dir / "stdout.txt").rdbuf();
    };
    TempDir fast, plain;
    run(fast.path, false);
    run(plain.path, true);
    // Each listed output of the plain run must match the incremental run's file.
    for (const char* f : {"outUP.out", "out.art", "outNP.out", "out_P_source_1.out", "out_P_source_6.out"})
        CompareFiles(plain.path / f, fast.path / f, f);
    // The console output must also match line by line between the two engines.
    EXPECT_EQ(Lines(plain.path / "stdout.txt"), Lines(fast.path / "stdout.txt"));
}
