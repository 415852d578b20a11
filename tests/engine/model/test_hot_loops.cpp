// The vector loops against the scalar loops they replace, to the bit, on both paths; and a
// chain run on the portable path gives the same state as on the processor's best.
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "ModelTestData.h"
#include "model/HotLoops.h"

using namespace modeltest;

namespace {

// Each element costs two draws from the shared generator, so later calls in a test see a sequence
// that depends on every earlier n; n of 0 gives an empty vector.
std::vector<double> Draws(std::mt19937_64& gen, int n)
{
    // Shares in (0, 1), ratios around 1 with the odd extreme: values whose roundings differ.
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> v(static_cast<size_t>(n));
    // Roughly one element in twenty is scaled up to 1e12; the rest lie in [0, 2).
    for (double& x : v) x = u(gen) < 0.05 ? u(gen) * 1e12 : u(gen) * 2.0;
    return v;
}

bool SameBits(double a, double b)
{
    // Comparing the bytes rather than using == tells -0.0 from 0.0 and makes two NaNs of the same
    // pattern equal, so "the same" here means bit for bit.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST(HotLoops, ScaleSharesRoundsEachElementAsTheScalarLoopOnBothPaths)
{
    std::mt19937_64 gen(11);
    // The first pass runs the processor's default path and the second the forced portable one;
    // ScaleSharesPath() in the message names which one failed.
    for (const bool portable : {false, true}) {
        ForcePortableLoops(portable);
        // Every length from empty to 19 is tried, so remainders of each size left after whole
        // vector steps are compared.
        for (int n = 0; n <= 19; ++n) {
            const std::vector<double> pair = Draws(gen, n), start = Draws(gen, n);
            // The divisor lies in [0.5, 1.5), so inverse falls in (2/3, 2].
            const double inverse = 1.0 / (0.5 + std::uniform_real_distribution<double>(0, 1)(gen));
            std::vector<double> fast = start, plain = start;
            ScaleShares(fast.data(), pair.data(), inverse, n);
            // The reference forms pair * inverse first and then multiplies the share by it;
            // ScaleShares must round in that same order to match to the bit.
            for (int t = 0; t < n; ++t) plain[static_cast<size_t>(t)] *= pair[static_cast<size_t>(t)] * inverse;
            for (int t = 0; t < n; ++t)
                EXPECT_TRUE(SameBits(fast[static_cast<size_t>(t)], plain[static_cast<size_t>(t)]))
                    << ScaleSharesPath() << " n " << n << " t " << t;
        }
    }
    // Restores the default path so tests that follow do not inherit the portable one.
    ForcePortableLoops(false);
}

// CarrierRatio must sum even and odd terms in two separate accumulators and add them only at the
// end, since a single running sum rounds differently.
TEST(HotLoops, CarrierRatioSumsEvenAndOddSourcesAsTheScalarLoop)
{
    std::mt19937_64 gen(12);
    for (int n = 0; n <= 19; ++n) {
        const std::vector<double> share = Draws(gen, n), pair = Draws(gen, n);
        // The starting value shifts slightly with n, so no two lengths start from the same sum.
        const double start = 0.25 + 1e-9 * n;
        double even = start, odd = 0.0;
        int t = 0;
        // Example n = 3: even = start + s0*p0 + s2*p2 (the tail step adds s2*p2) and odd = s1*p1;
        // the result is even + odd.
        for (; t + 1 < n; t += 2) {
            even += share[static_cast<size_t>(t)] * pair[static_cast<size_t>(t)];
            odd += share[static_cast<size_t>(t + 1)] * pair[static_cast<size_t>(t + 1)];
        }
        if (t < n) even += share[static_cast<size_t>(t)] * pair[static_cast<size_t>(t)];
        EXPECT_TRUE(SameBits(CarrierRatio(start, share.data(), pair.data(), n), even + odd)) << "n " << n;
    }
}

TEST(HotLoops, AChainOnThePortablePathIsTheSameChain)
{
    // Each call builds fresh synthetic data from the same seed, so both chains start from
    // identical states and differ only in the loop path.
    auto run = [](bool portable) {
        ForcePortableLoops(portable);
        auto S = SyntheticData(9, {2, 3, 5, 4, 6, 3, 2, 7, 10}, 40, 0.05, 5);
        S->cfg.Generation = 1;
        Counters c;
        RunChain(*S, IncrementalLikelihoodEngine, 60, 77, c);
        ForcePortableLoops(false);
        return S;
    };
    // EXPECT_EQ on doubles: the portable chain must match the default one to the bit, not within a
    // tolerance.
    const auto best = run(false), portable = run(true);
    EXPECT_EQ(best->LogLikelihood, portable->LogLikelihood);
    EXPECT_EQ(best->w, portable->w);
    for (int s = 0; s < best->NumSources; ++s) {
        EXPECT_EQ(best->x[s], portable->x[s]);
        for (int i = 0; i < best->NumMixture; ++i) EXPECT_EQ(best->Cache.PairShare[i][s], portable->Cache.PairShare[i][s]);
    }
}
