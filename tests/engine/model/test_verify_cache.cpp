// The cache's self-check: it holds after every move of real and simulated chains, it finds
// a single corrupted entry of each kind, it changes nothing, and the driver stops on drift.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ModelTestData.h"
#include "core/Driver.h"
#include "core/Inputs.h"
#include "model/IncrementalLikelihood.h"

using namespace modeltest;

namespace {

// The bundled example as the engine reads it.
std::unique_ptr<SamplerState> BundledExample(int generation)
{
    // Reads the run configuration, source and mixture files from the examples folder. The working
    // directory is moved there and restored afterwards, so that later relative paths are
    // unaffected.
    auto S = NewState();
    char cwd[4096];
    EXPECT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(::chdir(ORVANTA_SOURCE_DIR "/examples"), 0);
    S->cfg.Generation = generation;  // the pair products are sized for it
    ReadRunConfiguration(*S);
    // Set again after reading the configuration, so that the test's generation holds for the data
    // reads.
    S->cfg.Generation = generation;
    ReadSourceData(*S);
    ReadMixtureData(*S);
    EXPECT_EQ(::chdir(cwd), 0);
    return S;
}

// Keeps the largest drift across all checks, the name of the part that produced it, and how many
// checks ran.
struct Worst {
    double drift = 0;
    const char* what = "nothing";
    int checks = 0;
    void Add(const CacheCheck& c)
    {
        const char* name = nullptr;
        const double d = c.Largest(&name);
        // The comparison is strict, so the first part reaching a given drift is the one named; if
        // every check is exact, what stays "nothing".
        if (d > drift) {
            drift = d;
            what = name;
        }
        ++checks;
    }
};
// The hook is a plain function, so it reaches the current Worst through this global; the global is
// set before the hook is installed and cleared after.
Worst* watching = nullptr;

// Runs after each allele move, passing on the prepared source and flag, so that the cache is
// checked inside sweeps as well as between iterations.
void CheckAfterMove(const SamplerState& S, int prepared, bool logs)
{
    watching->Add(VerifyLikelihoodCache(S, prepared, logs));
}

}  // namespace

TEST(VerifyLikelihoodCache, HoldsAfterEveryMoveOfRealAndSimulatedChains)
{
    const struct Case {
        const char* name;
        std::function<std::unique_ptr<SamplerState>()> data;
        int generation, iterations;
    } cases[] = {
        {"bundled example, F1", [] { return BundledExample(1); }, 1, 25},
        {"bundled example, F0", [] { return BundledExample(0); }, 0, 40},
        {"simulated with missing genotypes, F1",
         [] { return SyntheticData(5, {2, 3, 5, 4, 6, 3, 2, 7, 10}, 40, 0.05, 21); }, 1, 60},
        {"simulated with missing genotypes, F0",
         [] { return SyntheticData(5, {2, 3, 5, 4, 6, 3, 2, 7, 10}, 40, 0.05, 22); }, 0, 60},
    };
    for (const Case& c : cases) {
        auto S = c.data();
        S->cfg.Generation = c.generation;
        // The incremental engine is the one that keeps the cache being checked.
        S->LikelihoodEngine = IncrementalLikelihoodEngine;
        setseedall(4242, 777);
        SetDirichletPar(*S);
        SetInitialState(*S);
        Worst worst;
        watching = &worst;
        AfterAlleleMove = CheckAfterMove;
        AcceptCounters counters{};
        for (int32_t k = 0; k < c.iterations; ++k) {
            DriverModelSteps(*S, k, counters);
            // Besides the per-move checks through the hook, the whole cache is checked after every
            // iteration.
            const CacheCheck check = VerifyLikelihoodCache(*S);
            EXPECT_TRUE(check.Products) << c.name << " iteration " << k;
            worst.Add(check);
        }
        // The hook and pointer are cleared before worst goes out of scope, so no later move
        // reaches a dead object.
        AfterAlleleMove = nullptr;
        watching = nullptr;
        EXPECT_GT(counters.AcceptP, 0.0f) << c.name;
        // The end-of-iteration checks alone give one per iteration, so this count is reachable
        // only if the hook fired on many moves.
        EXPECT_GT(worst.checks, c.iterations * S->NumSources) << c.name;
        // Rounding only: far below the driver's tolerance.
        EXPECT_LT(worst.drift, 1e-12) << c.name << ": " << worst.what;
    }
}

TEST(VerifyLikelihoodCache, FindsOneCorruptedEntryOfEachKindAndChangesNothing)
{
    const struct Case {
        const char* kind;
        std::function<void(SamplerState&)> corrupt;
    } cases[] = {
        {"single-source products", [](SamplerState& S) { S.Cache.P[2][5] *= 1.001L; }},
        {"pair products", [](SamplerState& S) { PairRow(S.Cache, 5, 1)[3] *= 1.001L; }},
        {"L0 terms", [](SamplerState& S) { S.Lik[7].L0 *= 1.0001L; }},
        {"L2 terms", [](SamplerState& S) { S.Lik[7].L2 *= 1.0001L; }},
        {"record logs", [](SamplerState& S) { S.Lik[3].LogL += 0.01L; }},
        {"the total log-likelihood", [](SamplerState& S) { S.LogLikelihood += 0.5L; }},
        {"prior terms", [](SamplerState& S) { S.Cache.DirTerm[S.Sources.Offset(1, 2)] += 1e-3; }},
        {"carrier lists", [](SamplerState& S) { std::swap(S.Cache.Carrier[0], S.Cache.Carrier[1]); }},
        {"carrier lists", [](SamplerState& S) { S.Cache.Readable[4][MaxAlleles - 2] ^= 1; }},
        {"carrier lists", [](SamplerState& S) { GenotypeRow(S.Cache, 3)[6][1] ^= 1; }},
        {"the zero list", [](SamplerState& S) { S.Cache.Pending[S.Cache.NumPending++] = PendingZero{0, 0, 0}; }},
    };
    // The chain is run first so that the cache is built and verified to within 1e-12 before
    // anything is corrupted.
    auto clean = SyntheticData(4, {2, 3, 5, 4, 6, 3, 2, 7, 10}, 30, 0.05, 31);
    clean->cfg.Generation = 1;
    Counters c;
    RunChain(*clean, IncrementalLikelihoodEngine, 20, 55, c);
    ASSERT_TRUE(CacheReady(*clean));
    const CacheCheck ok = VerifyLikelihoodCache(*clean);
    ASSERT_TRUE(ok.Products);
    ASSERT_LT(ok.Largest(), 1e-12);

    for (const Case& k : cases) {
        // Each case copies the clean state, so damage never carries over from one case to the
        // next.
        auto S = std::unique_ptr<SamplerState>(new SamplerState(*clean));
        k.corrupt(*S);
        // The snapshot is taken after the damage, so the comparison below tests only whether the
        // check itself writes anything.
        const auto before = std::unique_ptr<SamplerState>(new SamplerState(*S));
        const char* name = nullptr;
        const CacheCheck check = VerifyLikelihoodCache(*S);
        EXPECT_GT(check.Largest(&name), CacheDriftTolerance) << k.kind;
        EXPECT_STREQ(name, k.kind);
        // Nothing of the state moved.
        EXPECT_EQ(S->LogLikelihood, before->LogLikelihood) << k.kind;
        for (int i = 0; i < S->NumMixture; ++i) {
            EXPECT_EQ(S->Lik[i].L0, before->Lik[i].L0) << k.kind;
            EXPECT_EQ(S->Lik[i].LogL, before->Lik[i].LogL) << k.kind;
            for (int s = 0; s < S->NumSources; ++s) EXPECT_EQ(S->Cache.P[s][i], before->Cache.P[s][i]) << k.kind;
        }
        for (int s = 0; s < S->NumSources; ++s)
            for (int l = 0; l < S->NumLoci; ++l)
                for (int a = 0; a < S->Sources.Width(l); ++a)
                    EXPECT_EQ(S->Sources[s].loci[l].p[a], before->Sources[s].loci[l].p[a]) << k.kind;
    }
}

// While a source's moves run, its row of pair products is current and its column waits:
// the check reads the row, finds a wrong pair sum, and the column is the row once written.
TEST(VerifyLikelihoodCache, ReadsTheCurrentRowWhileItsColumnWaits)
{
    auto clean = SyntheticData(4, {2, 3, 5, 4, 6, 3, 2, 7, 10}, 30, 0.05, 33);
    clean->cfg.Generation = 1;
    Counters c;
    RunChain(*clean, IncrementalLikelihoodEngine, 10, 57, c);
    ASSERT_TRUE(CacheReady(*clean));
    // Source s is the one being moved, t another source, and i a mixture record.
    const int s = 1, t = 3, i = 5;
    PrepareMovesOfSource(*clean, s);
    ASSERT_LT(VerifyLikelihoodCache(*clean, s).Largest(), 1e-12);

    const auto check = [&](const char* what, const std::function<void(SamplerState&)>& change, const char* found) {
        auto S = std::unique_ptr<SamplerState>(new SamplerState(*clean));
        // FreshRow = s marks s's row of pair products as current and its column as waiting.
        S->Cache.FreshRow = s;
        change(*S);
        const char* name = nullptr;
        const double largest = VerifyLikelihoodCache(*S, s).Largest(&name);
        if (found) {
            EXPECT_GT(largest, CacheDriftTolerance) << what;
            EXPECT_STREQ(name, found) << what;
        } else {
            EXPECT_LT(largest, 1e-12) << what << ": " << name;
        }
        return S;
    };
    // The check reads the row, so a wrong column entry goes unnoticed while the column waits.
    check("a stale column entry", [&](SamplerState& S) { PairRow(S.Cache, i, t)[s] = 0.5L; }, nullptr);
    check("the current row", [&](SamplerState& S) { PairRow(S.Cache, i, s)[t] *= 1.001L; }, "pair products");
    check("the moved source's pair sum", [&](SamplerState& S) { S.Cache.PairSum[i] *= 1.001L; }, "pair sums");

    // Writing back copies the row into the column and clears FreshRow, so the earlier stale entry
    // is overwritten.
    const auto written = check("the column written back", [&](SamplerState& S) {
        PairRow(S.Cache, i, t)[s] = 0.5L;
        WritePairColumn(S);
    }, nullptr);
    EXPECT_EQ(written->Cache.FreshRow, -1);
    EXPECT_EQ(PairRow(written->Cache, i, t)[s], PairRow(written->Cache, i, s)[t]);
}

TEST(VerifyLikelihoodCache, TheDriverStopsOnDriftAtARebuildAndAsksForAReport)
{
    // The handler turns the driver's fatal stop into a FatalStopCalled exception, so the test can
    // read the message.
    ScopedFatalStopHandler handler;
    auto S = SyntheticData(3, {2, 5, 9}, 20, 0.0, 41);
    Counters c;
    RunChain(*S, IncrementalLikelihoodEngine, 10, 12, c);
    // A cache that has not drifted passes without stopping.
    EXPECT_NO_THROW(CheckCacheBeforeRebuild(*S, 100000));
    // A 1% change to one L0 term is far beyond the tolerance.
    S->Lik[4].L0 *= 1.01L;
    std::string message;
    try {
        CheckCacheBeforeRebuild(*S, 200000);
    } catch (const FatalStopCalled& e) {
        message = e.what();
    }
    // rfind with position 0 only matches at the start, so the message must begin with the
    // iteration and the kind found.
    EXPECT_EQ(message.rfind("iteration 200000: the likelihood cache has drifted from the data (L0 terms off by ", 0), 0u)
        << message;
    EXPECT_NE(message.find("Please report this, with the data files and inival.dat.\n"), std::string::npos) << message;
}
