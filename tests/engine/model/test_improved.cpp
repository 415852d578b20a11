// The improved sampler: its gamma functions, its model marginal, its cache, and the prior it
// must recover when there are no mixture individuals.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ModelTestData.h"
#include "model/Improved.h"
#include "model/IncrementalLikelihood.h"

using namespace modeltest;

namespace {

TEST(ImprovedGamma, DigammaAndTrigammaMatchKnownValues)
{
    // Checks use closed forms: psi(1) = -gamma, psi(1/2) = -gamma - 2 log 2, psi(3) = 1 + 1/2 -
    // gamma, trigamma(1) = pi^2/6, trigamma(1/2) = pi^2/2, trigamma(3) = pi^2/6 - 1 - 1/4.
    const double gamma = 0.57721566490153286061, pi2 = M_PI * M_PI;
    struct Case {
        double a, digamma, trigamma;
    } cases[] = {
        {1.0, -gamma, pi2 / 6.0},
        {0.5, -gamma - 2.0 * std::log(2.0), pi2 / 2.0},
        {3.0, 1.5 - gamma, pi2 / 6.0 - 1.25},
        {1e-6, -1e6 - gamma + 1e-6 * pi2 / 6.0, 1e12 + pi2 / 6.0},
    };
    for (const Case& c : cases) {
        // The tolerance is relative, floored at an absolute 1e-13 where digamma is near zero.
        EXPECT_NEAR(Digamma(c.a), c.digamma, 1e-13 * std::max(1.0, std::fabs(c.digamma))) << c.a;
        EXPECT_NEAR(Trigamma(c.a), c.trigamma, 1e-12 * c.trigamma) << c.a;
    }
    // Large shapes: log a - 1/(2a) and 1/a + 1/(2a^2) to within their next terms.
    EXPECT_NEAR(Digamma(1e8), std::log(1e8) - 0.5e-8, 1e-15);
    EXPECT_NEAR(Trigamma(1e8), 1e-8 + 0.5e-16, 1e-24);
}

TEST(ImprovedGamma, LogDensityAgreesWithTheDirectFormulaAndStaysExactForHugeShapes)
{
    // The direct formula a*ly - e^ly - lgamma(a) is the log density of log y for y ~ Gamma(a, 1);
    // ly = log a is its mode.
    for (double a : {1e-3, 0.4, 2.0, 9.5, 10.5, 300.0})
        for (double ly : {-3.0, 0.0, 1.0, std::log(a)}) {
            const double direct = a * ly - std::exp(ly) - std::lgamma(a);
            EXPECT_NEAR(LogGammaLogDensity(ly, std::log(a)), direct, 1e-11 * std::max(1.0, std::fabs(direct)))
                << a << " " << ly;
        }
    // At a = 1e15 the direct formula loses every digit; near the mode the density of log y is
    // that of a normal with sd 1/sqrt(a): log(sqrt(a / (2 pi))) - t^2 a / 2.
    const double la = std::log(1e15);
    for (double t : {0.0, 1e-8, -3e-8}) {
        const double expected = 0.5 * std::log(1e15 / (2.0 * M_PI)) - 0.5 * 1e15 * t * t;
        EXPECT_NEAR(LogGammaLogDensity(la + t, la), expected, 1e-4) << t;
    }
}

TEST(ImprovedGamma, CarriedLogYReturnsWhenTheShapeReturns)
{
    // Shapes from e^-200 to e^30: mapping a log y from shape la to la + 0.7 by standardising with
    // one scale and rescaling with the other, then mapping back, must return the starting value.
    for (double la : {-200.0, -3.0, 0.0, 2.0, 30.0}) {
        const double to = la + 0.7;
        // The starting point lies 0.8 standard deviations above the mean for that shape.
        const double ly = LogGammaScaleOf(la).mean + 0.8 * std::exp(LogGammaScaleOf(la).logSd);
        const LogGammaScale f = LogGammaScaleOf(la), g = LogGammaScaleOf(to);
        const double there = g.mean + std::exp(g.logSd - f.logSd) * (ly - f.mean);
        const double back = f.mean + std::exp(f.logSd - g.logSd) * (there - g.mean);
        EXPECT_NEAR(back, ly, 1e-12 * std::max(1.0, std::fabs(ly))) << la;
    }
}

TEST(ImprovedGamma, DrawsHaveTheGammaMeanAndVariance)
{
    // Fixed seeds make the draws repeatable from run to run.
    setseedall(4242, 4343);
    for (double a : {0.05, 0.7, 3.0, 1e6}) {
        const int n = 40000;
        double sum = 0.0, sq = 0.0;
        for (int i = 0; i < n; ++i) {
            const double y = std::exp(LogGammaDraw(a));
            sum += y;
            sq += y * y;
        }
        const double mean = sum / n, var = sq / n - mean * mean;
        // A Gamma(a, 1) variable has mean and variance a, so the sample mean's standard error is
        // sqrt(a / n); five of them is the allowance.
        EXPECT_NEAR(mean, a, 5.0 * std::sqrt(a / n)) << a;
        // The shape 0.05 gets a looser variance allowance of 0.5, the others 0.1.
        EXPECT_NEAR(var / a, 1.0, a < 0.1 ? 0.5 : 0.1) << a;
    }
    // The smallest shapes underflow as y but not as log y.
    const double tiny = LogGammaDraw(1e-200);
    EXPECT_TRUE(std::isfinite(tiny));
    EXPECT_LT(tiny, -1e100);
}

// log N(la; 0, var I + sigmap X X') by a plain Gaussian elimination.
double DirectMarginal(const SamplerState& S, int32_t code)
{
    const int n = S.NumSources;
    // An augmented matrix: n columns of covariance plus a last column holding the log AlphaX
    // vector.
    std::vector<std::vector<double>> M(n, std::vector<double>(n + 1));
    auto col = [&](int j, int s) {
        const double g1 = S.Sources[s].G1, g2 = S.Sources[s].G2;
        // Design column j is the intercept, G1, G2 or G1*G2; bit j of code includes it, so code 5
        // (bits 0 and 2) uses the intercept and G2.
        return j == 0 ? 1.0 : j == 1 ? g1 : j == 2 ? g2 : g1 * g2;
    };
    for (int s = 0; s < n; ++s) {
        for (int t = 0; t < n; ++t) {
            double v = s == t ? S.AlphaVariance : 0.0;
            for (int j = 0; j < 4; ++j)
                if (code & (1 << j)) v += S.cfg.sigmap * col(j, s) * col(j, t);
            M[s][t] = v;
        }
        M[s][n] = S.Improved.LogAlphaX[s];
    }
    double logDet = 0.0;
    std::vector<double> y(n);
    // The right-hand side is copied first because the elimination rewrites column n.
    for (int s = 0; s < n; ++s) y[s] = M[s][n];
    // Elimination without pivoting; the log determinant is the sum of the logs of the pivots,
    // which needs every pivot positive, as it is here with AlphaVariance 0.7 on the diagonal.
    for (int c = 0; c < n; ++c) {
        logDet += std::log(M[c][c]);
        for (int r = c + 1; r < n; ++r) {
            const double f = M[r][c] / M[c][c];
            for (int e = c; e <= n; ++e) M[r][e] -= f * M[c][e];
        }
    }
    std::vector<double> sol(n);
    // Back substitution gives sol = M^-1 y, so quad is y' M^-1 y.
    for (int r = n - 1; r >= 0; --r) {
        double v = M[r][n];
        for (int e = r + 1; e < n; ++e) v -= M[r][e] * sol[e];
        sol[r] = v / M[r][r];
    }
    double quad = 0.0;
    for (int s = 0; s < n; ++s) quad += y[s] * sol[s];
    // The -n/2 log 2 pi term is left out; it cancels in the differences the test takes.
    return -0.5 * logDet - 0.5 * quad;
}

TEST(ImprovedModel, IntegratedMarginalsDifferAsTheDirectDensities)
{
    auto S = SyntheticData(5, {2}, 0, 0.0, 3);
    S->cfg.sigmap = 2.5;
    S->AlphaVariance = 0.7;
    const double la[5] = {0.3, -1.2, 2.0, 0.1, -0.4};
    for (int s = 0; s < 5; ++s) S->Improved.LogAlphaX[s] = la[s];
    // The nine models as bit masks over the four design columns, the same table the prior draw
    // uses.
    const int32_t codes[9] = {1, 2, 3, 4, 5, 6, 7, 14, 15};
    // Up to the terms all models share: every difference from model 1 must agree.
    const double base = ModelLogMarginal(*S, 1), directBase = DirectMarginal(*S, 1);
    for (int32_t code : codes)
        EXPECT_NEAR(ModelLogMarginal(*S, code) - base, DirectMarginal(*S, code) - directBase, 1e-10) << code;
}

std::unique_ptr<SamplerState> ImprovedState(int sources, const std::vector<int>& alleles, int individuals,
                                            int generation, uint32_t seed)
{
    auto S = SyntheticData(sources, alleles, individuals, 0.05, seed);
    S->cfg.Sampler = ImprovedSampler;
    S->cfg.Generation = generation;
    return S;
}

void StartImproved(SamplerState& S, int32_t seed)
{
    // Both generators are seeded from the one number: seed and 7 * seed + 1.
    setseedall(seed, 7 * seed + 1);
    // The Dirichlet parameters, initial state, start-up and model design are set up in this
    // sequence before any DriverModelSteps call.
    SetDirichletPar(S);
    SetInitialState(S);
    ImprovedStartUp(S);
    BuildModelDesign(S);
}

// A whole chain of the given length from the given seed (the generator is shared: chains run
// one after the other).
void RunImproved(SamplerState& S, int32_t seed, int iterations)
{
    Counters c;
    StartImproved(S, seed);
    for (int32_t k = 0; k < iterations; ++k) DriverModelSteps(S, k, c);
}

// After every step of both generations the cache must agree with a recompute, x must sum to 1, and
// AlphaX must equal exp(LogAlphaX) to a relative 1e-12.
TEST(ImprovedChain, KeepsTheCacheAndRecordsTrueToTheState)
{
    for (int generation : {0, 1}) {
        auto S = ImprovedState(4, {3, 2, 5, 4}, 30, generation, 11);
        S->cfg.Burn_in = 20;
        StartImproved(*S, 91);
        Counters c;
        for (int32_t k = 0; k < 60; ++k) {
            DriverModelSteps(*S, k, c);
            const CacheCheck check = VerifyLikelihoodCache(*S);
            ASSERT_LT(check.Largest(), 1e-12) << "generation " << generation << " iteration " << k;
            double sum = 0.0;
            for (int s = 0; s < S->NumSources; ++s) {
                sum += S->x[s];
                ASSERT_NEAR(S->AlphaX[s], std::exp(S->Improved.LogAlphaX[s]), 1e-12 * S->AlphaX[s]);
            }
            ASSERT_NEAR(sum, 1.0, 1e-12);
        }
        ExpectCacheMatchesRecompute(*S, 1e-12L, "after the improved chain");
    }
}

TEST(ImprovedChain, PlainAndCachedEvaluationsMakeTheSameChain)
{
    // Two identical states from the same data seed, differing only in likelihood engine.
    auto A = ImprovedState(3, {3, 4}, 25, 1, 5), B = ImprovedState(3, {3, 4}, 25, 1, 5);
    A->LikelihoodEngine = LiteralLikelihoodEngine;
    B->LikelihoodEngine = IncrementalLikelihoodEngine;
    RunImproved(*A, 17, 40);
    RunImproved(*B, 17, 40);
    // Same seed and same moves: the model must match exactly and the values to rounding; the log
    // likelihood allows 1e-9 since the engines sum differently.
    EXPECT_EQ(A->CurrentModel, B->CurrentModel);
    EXPECT_NEAR(A->w, B->w, 1e-12);
    for (int s = 0; s < 3; ++s) EXPECT_NEAR(A->x[s], B->x[s], 1e-12) << s;
    EXPECT_NEAR((double)A->LogLikelihood, (double)B->LogLikelihood, 1e-9);
}

TEST(ImprovedChain, SameSeedsSameChain)
{
    auto A = ImprovedState(3, {3, 4}, 10, 1, 8), B = ImprovedState(3, {3, 4}, 10, 1, 8);
    RunImproved(*A, 23, 30);
    RunImproved(*B, 23, 30);
    // Exact equality: with the same data seed and chain seed nothing may vary between runs.
    EXPECT_EQ(A->LogLikelihood, B->LogLikelihood);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(A->Improved.LogY[s], B->Improved.LogY[s]);
}

// --- the prior, recovered with no mixture individuals

// What one state reports: the model, w, the precision, the coefficients, log AlphaX, x and
// the first frequency of each source at the first locus.
struct Reported {
    int model;
    // Arrays hold ParamSlots entries, but only the first NumSources are filled.
    double w, tau, b[4], la[ParamSlots], x[ParamSlots], p[ParamSlots];
};

Reported FromChain(const SamplerState& S)
{
    // Value initialisation zeroes every slot, so unused source slots hold 0 in chain and prior
    // alike.
    Reported r{};
    r.model = ModelNumberOf(S.CurrentModel);
    r.w = S.w;
    // Reported as a precision, the reciprocal of the variance.
    r.tau = 1.0 / S.AlphaVariance;
    for (int j = 0; j < 4; ++j) r.b[j] = S.LogLinPar[j];
    for (int s = 0; s < S.NumSources; ++s) {
        r.la[s] = S.Improved.LogAlphaX[s];
        r.x[s] = S.x[s];
        r.p[s] = S.Sources[s].loci[0].p[0];
    }
    return r;
}

// An independent draw from the prior, by its definition.
Reported FromPrior(std::mt19937_64& g, const SamplerState& S)
{
    const int32_t codes[9] = {1, 2, 3, 4, 5, 6, 7, 14, 15};
    std::normal_distribution<double> normal;
    Reported r{};
    // Each of the nine models is equally likely; model k uses codes[k - 1].
    r.model = std::uniform_int_distribution<int>(1, 9)(g);
    const int32_t code = codes[r.model - 1];
    r.w = std::uniform_real_distribution<double>(0.0, 1.0)(g);
    // std::gamma_distribution takes a scale, so 1/bTau gives rate bTau.
    r.tau = std::gamma_distribution<double>(S.cfg.aTau, 1.0 / S.cfg.bTau)(g);
    // Coefficients of included columns are normal with variance sigmap; excluded ones are 0.
    for (int j = 0; j < 4; ++j) r.b[j] = (code & (1 << j)) ? std::sqrt(S.cfg.sigmap) * normal(g) : 0.0;
    const int n = S.NumSources;
    double logY[ParamSlots], top = -HUGE_VAL;
    for (int s = 0; s < n; ++s) {
        const double g1 = S.Sources[s].G1, g2 = S.Sources[s].G2;
        const double mu = r.b[1] * g1 + r.b[0] + r.b[2] * g2 + r.b[3] * g1 * g2;
        // log AlphaX is normal about the linear predictor with variance 1/tau.
        r.la[s] = mu + normal(g) / std::sqrt(r.tau);
        // log y = log Gamma(a + 1) + log(u) / a: no underflow at small shapes
        const double a = std::exp(r.la[s]);
        // The uniform's lower end of 1e-300 keeps log(u) finite.
        logY[s] = std::log(std::gamma_distribution<double>(a + 1.0, 1.0)(g)) +
                  std::log(std::uniform_real_distribution<double>(1e-300, 1.0)(g)) / a;
        // Subtracting the largest log y before exponentiating keeps the normalisation from
        // underflowing: logY = {-1000, -1001} gives x = {1/(1 + e^-1), e^-1/(1 + e^-1)}.
        top = std::max(top, logY[s]);
    }
    double sum = 0.0;
    for (int s = 0; s < n; ++s) sum += std::exp(logY[s] - top);
    for (int s = 0; s < n; ++s) r.x[s] = std::exp(logY[s] - top) / sum;
    for (int s = 0; s < n; ++s) {
        const LocusData& L = S.Sources[s].loci[0];
        double total = 0.0, first = 0.0;
        for (int a = 0; a < L.NumAlleles; ++a) {
            // A Dirichlet draw as normalised Gamma variables; all are drawn but only the first
            // share is kept.
            const double y = std::gamma_distribution<double>(L.DirichletPar[a], 1.0)(g);
            total += y;
            if (a == 0) first = y;
        }
        r.p[s] = first / total;
    }
    return r;
}

struct Moment {
    std::string name;
    std::function<double(const Reported&)> of;
};

// Nine model indicators, w only for F1, the precision, each coefficient and its square, and four
// per source: 31 moments for three sources under F1, 30 under F0.
std::vector<Moment> PriorMoments(int sources, bool f1)
{
    std::vector<Moment> m;
    for (int k = 1; k <= 9; ++k)
        m.push_back({"P(model " + std::to_string(k) + ")", [k](const Reported& r) { return r.model == k ? 1.0 : 0.0; }});
    if (f1) m.push_back({"w", [](const Reported& r) { return r.w; }});
    m.push_back({"1/AlphaVariance", [](const Reported& r) { return r.tau; }});
    for (int j = 0; j < 4; ++j) {
        m.push_back({"b" + std::to_string(j), [j](const Reported& r) { return r.b[j]; }});
        m.push_back({"b" + std::to_string(j) + "^2", [j](const Reported& r) { return r.b[j] * r.b[j]; }});
    }
    for (int s = 0; s < sources; ++s) {
        const std::string src = std::to_string(s + 1);
        m.push_back({"log AlphaX " + src, [s](const Reported& r) { return r.la[s]; }});
        m.push_back({"(log AlphaX " + src + ")^2", [s](const Reported& r) { return r.la[s] * r.la[s]; }});
        m.push_back({"x " + src, [s](const Reported& r) { return r.x[s]; }});
        m.push_back({"p " + src, [s](const Reported& r) { return r.p[s]; }});
    }
    return m;
}

// Two-sided normal quantile for a family error shared by count tests (Bonferroni).
double BonferroniBound(double family, int count)
{
    // Each test gets an equal share of the family error split over two tails.
    const double tail = family / (2.0 * count);
    double lo = 0.0, hi = 10.0;
    // A hundred halvings of [0, 10] find z with upper normal tail equal to tail; for family 0.001
    // and 31 moments the tail is about 1.6e-5 and z about 4.2.
    for (int i = 0; i < 100; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (0.5 * std::erfc(mid / std::sqrt(2.0)) > tail) lo = mid;
        else hi = mid;
    }
    return hi;
}

struct PriorCase {
    const char* name;
    double sigmap, aTau, bTau;
    int generation;
    int rjmcmc;
};

void PrintTo(const PriorCase& c, std::ostream* os)
{
    *os << c.name;
}

class ImprovedPrior : public ::testing::TestWithParam<PriorCase> {};

TEST_P(ImprovedPrior, EveryMomentWithinItsBonferroniBound)
{
    const PriorCase pc = GetParam();
    // With no mixture individuals the likelihood is flat, so the chain's stationary law is the
    // prior itself.
    auto S = ImprovedState(3, {3, 2}, 0, pc.generation, 77);
    S->cfg.sigmap = pc.sigmap;
    S->cfg.aTau = pc.aTau;
    S->cfg.bTau = pc.bTau;
    S->cfg.RJMCMC = pc.rjmcmc;
    S->cfg.Burn_in = 2000;
    StartImproved(*S, 31);
    const std::vector<Moment> moments = PriorMoments(3, pc.generation != 0);
    const size_t q = moments.size();

    // The chain: batch means give the standard errors.
    const int kept = 200000, batches = 50, per = kept / batches;
    std::vector<double> batchSum(q * batches, 0.0);
    Counters c;
    // k runs to Burn_in + kept inclusive and steps up to Burn_in are skipped, so exactly kept
    // states are recorded; k = 2001 goes to batch 0 and k = 202000 to batch 49.
    for (int32_t k = 0; k <= S->cfg.Burn_in + kept; ++k) {
        DriverModelSteps(*S, k, c);
        if (k <= S->cfg.Burn_in) continue;
        const Reported r = FromChain(*S);
        const int b = (k - S->cfg.Burn_in - 1) / per;
        // batchSum holds moment j's 50 batch totals side by side at j * batches + b.
        for (size_t j = 0; j < q; ++j) batchSum[j * batches + (size_t)b] += moments[j].of(r);
    }
    // Independent draws from the prior.
    std::mt19937_64 g(2024);
    const int refs = 400000;
    std::vector<double> refSum(q, 0.0), refSq(q, 0.0);
    for (int i = 0; i < refs; ++i) {
        const Reported r = FromPrior(g, *S);
        for (size_t j = 0; j < q; ++j) {
            const double v = moments[j].of(r);
            refSum[j] += v;
            refSq[j] += v * v;
        }
    }
    const double bound = BonferroniBound(0.001, static_cast<int>(q));
    double worst = 0.0;
    for (size_t j = 0; j < q; ++j) {
        double mean = 0.0;
        for (int b = 0; b < batches; ++b) mean += batchSum[j * batches + (size_t)b] / per;
        mean /= batches;
        double v = 0.0;
        for (int b = 0; b < batches; ++b) {
            const double d = batchSum[j * batches + (size_t)b] / per - mean;
            v += d * d;
        }
        // The spread of batch means over batches - 1, divided by the batch count, estimates the
        // squared standard error of the chain mean.
        const double seChain2 = v / (batches - 1) / batches;
        const double refMean = refSum[j] / refs;
        const double seRef2 = (refSq[j] / refs - refMean * refMean) / refs;
        // Chain and reference are independent, so their squared standard errors add.
        const double z = (mean - refMean) / std::sqrt(seChain2 + seRef2);
        worst = std::max(worst, std::fabs(z));
        EXPECT_LT(std::fabs(z), bound) << pc.name << ": " << moments[j].name << " chain " << mean << " prior "
                                       << refMean << " z " << z;
    }
    // The worst |z| is recorded as a test property and printed, even when every moment passes.
    RecordProperty("worst_z", std::to_string(worst));
    std::printf("%s: worst |z| %.2f of %zu moments (bound %.2f)\n", pc.name, worst, q, bound);
}

// Wide and narrow priors with generation 1, and the wide prior with generation 0, where w is left
// out of the moments.
INSTANTIATE_TEST_SUITE_P(Priors, ImprovedPrior,
                         ::testing::Values(PriorCase{"wide_F1", 1.0, 3.0, 2.0, 1, 1},
                                           PriorCase{"narrow_F1", 0.1, 20.0, 2.0, 1, 1},
                                           PriorCase{"wide_F0", 1.0, 3.0, 2.0, 0, 1}),
                         [](const ::testing::TestParamInfo<PriorCase>& p) { return std::string(p.param.name); });

}  // namespace
