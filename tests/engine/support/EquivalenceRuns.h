// Whole runs of the driver with the incremental and with the plain likelihood on the
// same data: every output file must agree line by line, a value differing at most in its
// last printed digit, and the final log-likelihood must match a recomputation.
#pragma once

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

namespace equivalence {

namespace fs = std::filesystem;

// mkdtemp creates a uniquely named directory, and the destructor removes it with all its contents;
// each run writes into its own.
struct TempDir {
    fs::path path;
    TempDir()
    {
        std::string tmpl = (fs::temp_directory_path() / "orvanta_eq_XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

inline std::vector<std::string> Lines(const fs::path& p)
{
    // Binary mode keeps each line's bytes as written, so comparisons see exactly what the run
    // printed.
    std::ifstream in(p, std::ios::binary);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

struct RunSettings {
    int generation;
    int sample, interval, burn;
};

// A whole run through the driver, as the main routine makes it; the final state is kept.
inline std::unique_ptr<SamplerState> Run(const fs::path& data, const RunSettings& r, int32_t engine,
                                  const fs::path& dir)
{
    auto S = NewState();
    DefaultSettings(*S);
    const std::string source = (data / "source.dat").string(), mixture = (data / "mixture.dat").string();
    // The names must fit the NameSize buffers, or snprintf would cut them short.
    EXPECT_LT(source.size(), (size_t)NameSize);
    EXPECT_LT(mixture.size(), (size_t)NameSize);
    std::snprintf(S->cfg.SourceFileName, NameSize, "%s", source.c_str());
    std::snprintf(S->cfg.MixtureFileName, NameSize, "%s", mixture.c_str());
    ReadSourceData(*S);
    ReadMixtureData(*S);
    S->cfg.Generation = r.generation;
    // Both runs get the same fixed options; only the likelihood engine differs.
    S->cfg.RJMCMC = 1;
    S->cfg.CNP = 1;
    S->cfg.Csources = 1;
    S->cfg.sample_size = r.sample;
    S->cfg.interval = r.interval;
    S->cfg.Burn_in = r.burn;
    std::strcpy(S->cfg.OutputPrefix, (dir / "run").string().c_str());
    // For example, burn 100, sample 20 and interval 5 give 200 iterations, with art lines every 4.
    S->TotalIterations = r.burn + r.sample * r.interval;
    S->ArtInterval = S->TotalIterations / 50;
    S->LikelihoodEngine = engine;
    unsetenv("ORVANTA_LITERAL");  // would turn both runs into plain ones
    AcceptCounters c{};
    DriverStartUp(*S);
    for (int32_t k = 0; k < S->TotalIterations; ++k) DriverIteration(*S, k, c);
    CloseOutputFiles(*S);
    return S;
}

// The numbers of a line: integers and values with six decimals, which may touch.
inline bool Numbers(const std::string& line, std::vector<double>& out, std::string& skeleton)
{
    out.clear();
    skeleton.clear();
    size_t i = 0;
    while (i < line.size()) {
        // A minus sign counts only when a digit follows; otherwise it stays in the skeleton.
        const bool sign = line[i] == '-' && i + 1 < line.size() && std::isdigit((unsigned char)line[i + 1]);
        if (!sign && !std::isdigit((unsigned char)line[i])) {
            skeleton += line[i++];
            continue;
        }
        size_t j = i + (sign ? 1 : 0);
        while (j < line.size() && std::isdigit((unsigned char)line[j])) ++j;
        if (j < line.size() && line[j] == '.') {
            if (j + 7 > line.size()) return false;
            // A value ends after exactly six decimals, so a number written directly after it
            // starts a new value.
            j += 7;  // exactly six decimals
        }
        out.push_back(std::stod(line.substr(i, j - i)));
        skeleton += '#';
        i = j;
    }
    return true;
}

// Lines that differ; a difference beyond the last printed digit of a value fails.
inline int CompareFiles(const fs::path& a, const fs::path& b, const std::string& what)
{
    const std::vector<std::string> la = Lines(a), lb = Lines(b);
    EXPECT_FALSE(la.empty()) << what;
    EXPECT_EQ(la.size(), lb.size()) << what;
    int differing = 0;
    for (size_t k = 0; k < la.size() && k < lb.size(); ++k) {
        if (la[k] == lb[k]) continue;
        ++differing;
        std::vector<double> na, nb;
        std::string sa, sb;
        const bool parsed = Numbers(la[k], na, sa) && Numbers(lb[k], nb, sb);
        bool close = parsed && sa == sb && na.size() == nb.size();
        // The bound 1.5e-6 allows one unit in the sixth decimal, plus rounding of the parsed
        // values.
        for (size_t j = 0; close && j < na.size(); ++j) close = std::fabs(na[j] - nb[j]) <= 1.5e-6;
        EXPECT_TRUE(close) << what << " line " << k + 1 << ":\n  " << la[k] << "\n  " << lb[k];
    }
    return differing;
}

// The recomputation works on a copy, so the run's own state and cache are left as they were.
inline long double Recomputed(const SamplerState& S)
{
    auto R = std::unique_ptr<SamplerState>(new SamplerState(S));
    RecomputeLikelihood(*R);
    return R->LogLikelihood;
}

inline void ExpectSameRun(const fs::path& data, const RunSettings& r, const std::string& name)
{
    TempDir plainDir, fastDir;
    auto plain = Run(data, r, LiteralLikelihoodEngine, plainDir.path);
    auto fast = Run(data, r, IncrementalLikelihoodEngine, fastDir.path);
    // Valid shows which engine actually ran, so a run that silently fell back to the plain engine
    // fails here.
    ASSERT_EQ(fast->Cache.Valid, 1) << "the driver did not run the incremental engine";
    EXPECT_EQ(plain->Cache.Valid, 0) << "the driver did not run the plain engine";

    std::vector<std::string> files = {"runUP.out", "run.art", "runNP.out"};
    for (int s = 1; s <= fast->NumSources; ++s) files.push_back("run_P_source_" + std::to_string(s) + ".out");
    int differing = 0, lines = 0;
    for (const std::string& f : files) {
        differing += CompareFiles(plainDir.path / f, fastDir.path / f, name + " " + f);
        lines += (int)Lines(fastDir.path / f).size();
    }
    std::printf("[ %s ] %d of %d output lines differ (last printed digit only)\n", name.c_str(),
                differing, lines);
    // At most one line in a thousand, plus two, may differ in its last digit.
    EXPECT_LE(differing, lines / 1000 + 2) << name;

    // The last iteration is a trace line: its log-likelihood against a recomputation.
    const std::vector<std::string> up = Lines(fastDir.path / "runUP.out");
    ASSERT_FALSE(up.empty());
    int k;
    double printed;
    // The last trace line begins with the iteration number and the printed log-likelihood.
    ASSERT_EQ(std::sscanf(up.back().c_str(), "%d %lf", &k, &printed), 2);
    EXPECT_EQ(k, fast->TotalIterations - 1);
    for (const SamplerState* S : {plain.get(), fast.get()}) {
        const long double full = Recomputed(*S);
        // Both the kept total and the printed value must agree with a full recomputation to a
        // relative 1e-9.
        EXPECT_LE(std::fabs(S->LogLikelihood - full), 1e-9L * std::fabs(full)) << name;
        EXPECT_LE(std::fabs(printed - (double)full), 1e-9 * std::fabs((double)full)) << name;
    }
}

inline const fs::path kExample = fs::path(ORVANTA_SOURCE_DIR) / "examples";
inline const fs::path kSimulated = fs::path(TEST_DATA_DIR) / "incremental";

}  // namespace equivalence
