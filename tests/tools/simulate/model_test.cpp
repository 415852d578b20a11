// The simulated quantities follow the model they claim: composition, mating, frequencies.
#include <cmath>
#include <numeric>
#include <sstream>

#include <gtest/gtest.h>

#include "simulate/Random.h"
#include "simulate/Simulate.h"
#include "simulate/Writers.h"

namespace {

using namespace orvsim;

// Two sources fixed for different alleles at every locus: a genotype shows its parents'
// sources (0/0 both from source 1, 1/1 both from source 2, 0/1 one from each).
SimulatedData TwoFixedSources(int generation, double w, double x0)
{
    // Two sources, three loci and 601 mixture individuals; 601 sets the sampling error that every
    // tolerance below is built from.
    SimulatedData d;
    d.scenario.sources = 2;
    d.scenario.loci = 3;
    d.scenario.mixture = 601;
    d.scenario.generation = generation;
    d.scenario.w = w;
    d.num_alleles = {2, 2, 2};
    // Source 1 carries only allele 0 and source 2 only allele 1 at every locus, so each genotype
    // names its parents' sources.
    d.freq = {{{1, 0}, {1, 0}, {1, 0}}, {{0, 1}, {0, 1}, {0, 1}}};
    d.x = {x0, 1 - x0};
    return d;
}

struct Shares {
    double hom0, het, hom1;
};

// Each individual adds 1/n to the share of its first-locus code. The other loci must agree with
// it, and its parents must share a source exactly when it is homozygous.
Shares Observe(const SimulatedData& d)
{
    Shares s{0, 0, 0};
    for (size_t i = 0; i < d.genotype.size(); ++i) {
        const int g = d.genotype[i][0];
        // The whole individual comes from one pair of parents.
        for (int code : d.genotype[i]) EXPECT_EQ(code, g);
        (g == 0 ? s.hom0 : g == 1 ? s.het : s.hom1) += 1.0 / static_cast<double>(d.genotype.size());
        EXPECT_EQ(d.parents[i][0] == d.parents[i][1], g != 1);
    }
    return s;
}

// F1: with probability w both parents come from one source drawn by x; otherwise each parent is
// drawn by x on its own.
TEST(SimulateMating, F1MixesWithinSourceAndRandomMating)
{
    const struct {
        double w, x0;
    } cases[] = {{0.3, 0.6}, {1.0, 0.5}, {0.0, 0.5}, {0.7, 0.2}};
    for (const auto& c : cases) {
        SimulatedData d = TwoFixedSources(1, c.w, c.x0);
        // A new generator with a fixed seed for each case draws the same mixture on every run.
        Rng rng(5);
        DrawMixture(d, rng);
        const Shares s = Observe(d);
        const double x1 = 1 - c.x0;
        // For w = 0.3 and x0 = 0.6: het = 0.7 * 2 * 0.6 * 0.4 = 0.336, hom0 = 0.18 + 0.7 * 0.36 =
        // 0.432, and hom1 = 0.232.
        const double het = (1 - c.w) * 2 * c.x0 * x1;
        const double hom0 = c.w * c.x0 + (1 - c.w) * c.x0 * c.x0;
        // Five standard deviations of a share from 601 individuals, taken at the largest p(1 - p)
        // of 0.25: about 0.102.
        const double tol = 5 * std::sqrt(0.25 / 601);
        EXPECT_NEAR(s.het, het, tol) << "w " << c.w;
        EXPECT_NEAR(s.hom0, hom0, tol) << "w " << c.w;
        EXPECT_NEAR(s.hom1, 1 - het - hom0, tol) << "w " << c.w;
    }
}

// F0: both parents always come from one source, so there is no heterozygote, and the share of code
// 0 estimates x0 within about 0.088.
TEST(SimulateMating, F0IndividualsComeFromOneSource)
{
    SimulatedData d = TwoFixedSources(0, 0.0, 0.25);  // w is ignored for F0
    Rng rng(9);
    DrawMixture(d, rng);
    const Shares s = Observe(d);
    EXPECT_EQ(s.het, 0.0);
    EXPECT_NEAR(s.hom0, 0.25, 5 * std::sqrt(0.25 * 0.75 / 601));
}

TEST(SimulateComposition, WithoutNoiseAlphaXIsExpOfThePredictor)
{
    Scenario sc;
    sc.sources = 3;
    sc.g1 = {1.0, 2.0, 0.5};
    sc.g2 = {0.1, -1.0, 3.0};
    sc.coef = {0.5, -0.25, 0.75, 0.1};
    sc.alpha_variance = 0.0;
    SimulatedData d;
    ASSERT_EQ(Simulate(sc, d), "");
    for (int s = 0; s < 3; ++s) {
        // For source 1: 0.5 - 0.25 + 0.075 + 0.01 = 0.335. With alpha_variance 0, AlphaX is
        // exactly its exponential.
        const double mu = 0.5 - 0.25 * sc.g1[s] + 0.75 * sc.g2[s] + 0.1 * sc.g1[s] * sc.g2[s];
        EXPECT_DOUBLE_EQ(d.mu[s], mu);
        EXPECT_DOUBLE_EQ(d.alphax[s], std::exp(mu));
    }
    EXPECT_NEAR(std::accumulate(d.x.begin(), d.x.end(), 0.0), 1.0, 1e-12);
}

// Shares given directly are divided by their sum, and the data are marked as not drawn from the
// model.
TEST(SimulateComposition, GivenSharesAreNormalised)
{
    Scenario sc;
    sc.sources = 3;
    // 2, 0 and 6 sum to 8 and become 0.25, 0 and 0.75.
    sc.x = {2, 0, 6};
    SimulatedData d;
    ASSERT_EQ(Simulate(sc, d), "");
    EXPECT_EQ(d.x, (std::vector<double>{0.25, 0, 0.75}));
    EXPECT_FALSE(d.x_from_model);
    // Parent codes count from 0, so 1 is the source with share 0.
    for (const auto& p : d.parents) {
        EXPECT_NE(p[0], 1);  // a source with share 0 never contributes
        EXPECT_NE(p[1], 1);
    }
}

TEST(SimulateComposition, DirichletMeanFollowsAlphaX)
{
    // Over many seeds the mean of x approaches AlphaX / sum(AlphaX).
    Scenario sc;
    sc.sources = 3;
    sc.loci = 1;
    sc.mixture = 0;
    sc.g1 = {0, 1, 2};
    sc.g2 = {0, 0, 0};
    // AlphaX = 1, e^0.7 and e^1.4, so the expected shares are about 0.141, 0.285 and 0.574.
    sc.coef = {0.0, 0.7, 0, 0};
    sc.alpha_variance = 0.0;
    std::vector<double> mean(3, 0.0);
    const int runs = 2000;
    for (int r = 0; r < runs; ++r) {
        // A new seed for each run keeps the 2000 draws of x independent.
        sc.seed = 100 + r;
        SimulatedData d;
        ASSERT_EQ(Simulate(sc, d), "");
        for (int s = 0; s < 3; ++s) mean[s] += d.x[s] / runs;
    }
    const double a[3] = {1.0, std::exp(0.7), std::exp(1.4)};
    const double sum = a[0] + a[1] + a[2];
    for (int s = 0; s < 3; ++s) EXPECT_NEAR(mean[s], a[s] / sum, 0.02) << s;
}

TEST(SimulateComposition, OverflowingCoefficientsAreRefused)
{
    Scenario sc;
    // mu = 800 for the first source, and exp(800) overflows a double; six g1 values match the
    // default of six sources.
    sc.g1 = {800, 1, 1, 1, 1, 1};
    sc.coef = {0, 1, 0, 0};
    SimulatedData d;
    EXPECT_NE(Simulate(sc, d).find("AlphaX"), std::string::npos);
}

TEST(SimulateFrequencies, DifferentiationTracksFst)
{
    // The realised Fst of the truth file follows the asked value.
    for (double fst : {0.02, 0.2}) {
        Scenario sc;
        sc.sources = 15;
        sc.loci = 200;
        sc.alleles = {10, 10};
        sc.mixture = 0;
        sc.fst = fst;
        SimulatedData d;
        ASSERT_EQ(Simulate(sc, d), "");
        std::istringstream truth(TruthFileText(d));
        std::string line;
        double total = 0;
        int n = 0;
        while (std::getline(truth, line)) {
            std::istringstream f(line);
            std::string key;
            int locus, k;
            double anc, realised;
            // Only lines that start with "locus" and carry four numbers count; the last of those
            // numbers is the realised Fst.
            if (f >> key && key == "locus" && f >> locus >> k >> anc >> realised) {
                total += realised;
                ++n;
            }
        }
        ASSERT_EQ(n, 200);
        EXPECT_NEAR(total / n, fst, 0.3 * fst) << "fst " << fst;
    }
}

TEST(SimulateRandom, GammaAndNormalMoments)
{
    Rng rng(2024);
    const int n = 40000;
    for (double shape : {0.05, 0.3, 1.0, 4.5}) {
        double m = 0, m2 = 0;
        for (int i = 0; i < n; ++i) {
            // LogGamma gives the logarithm of a Gamma(shape, 1) draw.
            const double g = std::exp(rng.LogGamma(shape));
            m += g / n;
            m2 += g * g / n;
        }
        // Mean and variance of Gamma(shape, 1) both equal the shape.
        EXPECT_NEAR(m, shape, 5 * std::sqrt(shape / n)) << shape;
        // The variance is taken as E[g^2] - m^2. The mean above may miss by five standard errors,
        // about 0.0056 for shape 0.05.
        EXPECT_NEAR(m2 - m * m, shape, 0.1 * shape + 0.01) << shape;
    }
    double m = 0, m2 = 0;
    for (int i = 0; i < n; ++i) {
        const double z = rng.Normal();
        m += z / n;
        m2 += z * z / n;
    }
    EXPECT_NEAR(m, 0.0, 5 / std::sqrt(n));
    EXPECT_NEAR(m2, 1.0, 0.05);
}

TEST(SimulateRandom, DiscreteAndMultinomialAgree)
{
    const std::vector<double> p = {0.0, 0.2, 0.0, 0.5, 0.3, 0.0};
    // With equal seeds, 5000 tallied Discrete draws must equal one Multinomial(5000) call, and the
    // zero-probability categories stay at 0.
    Rng a(3), b(3);
    std::vector<int> one(p.size(), 0);
    for (int i = 0; i < 5000; ++i) ++one[a.Discrete(p)];
    EXPECT_EQ(b.Multinomial(5000, p), one);
    EXPECT_EQ(one[0] + one[2] + one[5], 0);
}

// coef[0], coef[1] and coef[2] add 1, 2 and 4 to the model number. coef[3] counts only together
// with coef[1] and coef[2], giving 8 or 9; the other cases here give 0.
TEST(SimulateModel, ModelNumberOfTheNonZeroCoefficients)
{
    const struct {
        std::array<double, 4> coef;
        int model;
    } cases[] = {
        {{1, 0, 0, 0}, 1}, {{0, 1, 0, 0}, 2}, {{1, 1, 0, 0}, 3}, {{0, 0, 1, 0}, 4},
        {{1, 0, 1, 0}, 5}, {{0, 1, 1, 0}, 6}, {{1, 1, 1, 0}, 7}, {{0, 1, 1, 1}, 8},
        {{1, 1, 1, 1}, 9}, {{0, 0, 0, 0}, 0}, {{1, 0, 0, 1}, 0}, {{0, 0, 0, 2}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ModelNumberOf(c.coef), c.model);
}

}  // namespace
