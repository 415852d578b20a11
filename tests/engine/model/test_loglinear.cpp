// Gibbs draws of Tau and of the log-linear coefficients, and the model designs.
#include <cmath>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "core/Driver.h"
#include "model/ModelTestData.h"

using namespace modeltest;

namespace {

// The nine model codes: bit j set means slot j (constant, G1, G2, G1*G2) is in the model; 1, 2 and
// 4 have one coefficient, the other six several.
constexpr int32_t kAllCodes[9] = {1, 2, 3, 4, 5, 6, 7, 14, 15};

// Five sources whose G1, G2 and G1*G2 columns are far from collinear.
const double kG1[5] = {0.3, 2.0, -1.1, 0.8, 1.6};
const double kG2[5] = {1.5, 0.2, 0.9, -0.7, 1.2};

// log AlphaX[s] = b1*G1 + b0 + b2*G2 + b3*G1*G2 + offset[s], with mu the exact predictor.
// The record is large: loops refill one state.
void FillRegression(SamplerState& S, const double* b, double alphaVariance,
                    const double* offset = nullptr)
{
    // DefaultSettings resets cfg (sigmap, aTau, bTau) each time a shared state is refilled;
    // BuildModelDesign comes last because the stored XtX and Xt are built from the factors just
    // written.
    DefaultSettings(S);
    S.NumSources = 5;
    for (int s = 0; s < 5; ++s) {
        S.Sources[s].G1 = kG1[s];
        S.Sources[s].G2 = kG2[s];
        // Same term order as the engine's mu; log AlphaX minus mu then equals offset[s] up to
        // exp/log rounding.
        const double mu = b[1] * kG1[s] + b[0] + b[2] * kG2[s] + b[3] * kG1[s] * kG2[s];
        S.mu[s] = mu;
        S.AlphaX[s] = std::exp(mu + (offset ? offset[s] : 0.0));
    }
    S.AlphaVariance = alphaVariance;
    BuildModelDesign(S);
}

std::unique_ptr<SamplerState> RegressionState(const double* b, double alphaVariance,
                                              const double* offset = nullptr)
{
    auto S = NewState();
    FillRegression(*S, b, alphaVariance, offset);
    return S;
}

double Mean(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size()); }
// Sample variance with the n - 1 divisor; needs at least two values.
double Variance(const std::vector<double>& v)
{
    const double m = Mean(v);
    double s = 0.0;
    for (double x : v) s += (x - m) * (x - m);
    return s / static_cast<double>(v.size() - 1);
}

}  // namespace

// ---------------------------------------------------------------- model designs

TEST(BuildModelDesign, StoresXtXAndXtOfEveryMultiCoefficientModel)
{
    // Three sources; every product below is exact in binary.
    auto S = NewState();
    S->NumSources = 3;
    const double g1[3] = {1, 2, 3}, g2[3] = {0.5, -1, 2};
    for (int s = 0; s < 3; ++s) {
        S->Sources[s].G1 = g1[s];
        S->Sources[s].G2 = g2[s];
        S->AlphaX[s] = std::exp(0.25 * (s + 1));
    }
    // Columns 1, G1, G2, G1*G2 and their cross products, worked by hand.
    const double column[4][3] = {{1, 1, 1}, {1, 2, 3}, {0.5, -1, 2}, {0.5, -2, 6}};
    // XtX of all four columns, e.g. entry [1][3] = 1*0.5 + 2*(-2) + 3*6 = 14.5 and [2][2] = 0.25 +
    // 1 + 4 = 5.25.
    const double full[4][4] = {{3, 6, 1.5, 4.5},
                               {6, 14, 4.5, 14.5},
                               {1.5, 4.5, 5.25, 14.25},
                               {4.5, 14.5, 14.25, 40.25}};
    struct Case {
        int32_t code;
        std::vector<int> terms;
    };
    // The six multi-coefficient codes are expected in ascending order at ModelDesign indices 0 to
    // 5; each record is the full matrix restricted to its terms, e.g. code 14 at index 4 has
    // XtX[0][2] = full[1][3] = 14.5.
    const Case cases[6] = {{3, {0, 1}}, {5, {0, 2}}, {6, {1, 2}},
                           {7, {0, 1, 2}}, {14, {1, 2, 3}}, {15, {0, 1, 2, 3}}};
    BuildModelDesign(*S);
    for (int index = 0; index < 6; ++index) {
        const Case& c = cases[index];
        const ModelDesignRecord& rec = S->ModelDesign[index];
        EXPECT_EQ(rec.code, c.code) << "index " << index;
        const int k = static_cast<int>(c.terms.size());
        for (int i = 0; i < k; ++i) {
            for (int j = 0; j < k; ++j)
                EXPECT_EQ(rec.XtX[i][j], full[c.terms[i]][c.terms[j]]) << "code " << c.code << " XtX " << i << j;
            for (int s = 0; s < 3; ++s)
                EXPECT_EQ(rec.Xt[i][s], column[c.terms[i]][s]) << "code " << c.code << " Xt " << i << s;
        }

        // LoadModelDesign hands back the stored products and y = log AlphaX.
        MAT Xt = mat_new(k, 3, MAT_NONE), XtX = mat_new(k, k, MAT_NONE), y = mat_new(3, 1, MAT_NONE);
        // The caller allocates and releases the k by 3, k by k and 3 by 1 matrices that
        // LoadModelDesign fills.
        LoadModelDesign(*S, index, Xt, XtX, y);
        for (int i = 0; i < k; ++i) {
            for (int j = 0; j < k; ++j) EXPECT_EQ(XtX[i][j], rec.XtX[i][j]);
            for (int s = 0; s < 3; ++s) EXPECT_EQ(Xt[i][s], rec.Xt[i][s]);
        }
        for (int s = 0; s < 3; ++s) EXPECT_EQ(y[s][0], std::log(S->AlphaX[s]));
        mat_release(Xt);
        mat_release(XtX);
        mat_release(y);
    }
}

// ---------------------------------------------------------------- DrawTau

TEST(DrawTau, IsTheGammaDrawOverHalfTheSingleSumOfSquaresPlusBTau)
{
    const double b[4] = {0.4, -0.3, 0.2, 0.1};
    // Residuals that are not exact in binary, so a double sum would differ from the float one.
    const double offset[5] = {0.1, -0.37, 0.211, 0.05, -0.8};
    auto S = RegressionState(b, 1.0, offset);
    S->cfg.aTau = 1.5;
    S->cfg.bTau = 2.0;
    // Each step adds d*d in double and rounds the total back to float, reproducing DrawTau's
    // accumulation so the final check can be bitwise.
    float SS = 0.0f;
    for (int s = 0; s < 5; ++s) {
        const double d = std::log(S->AlphaX[s]) - S->mu[s];
        SS = (float)((double)SS + d * d);
    }
    setseedall(12345, 678910);
    // Shape aTau + 5/2 = 4; reseeding before both calls makes DrawTau use this same gamma draw, so
    // Tau = G / (SS/2 + bTau) exactly.
    const double G = gengammacf(5 * 0.5 + 1.5);
    setseedall(12345, 678910);
    EXPECT_EQ(DrawTau(*S), G / ((double)SS * 0.5 + 2.0));
}

TEST(DrawTau, FollowsTheGammaLawWithShapeATauPlusHalfNAndRateBTauPlusHalfSS)
{
    struct Case {
        double residual;  // the same for every source
        double aTau, bTau;
    };
    // Case two gives shape 3.5 and rate 2 + 0.5 * 5 * 1 = 4.5, so mean 0.78 and variance 0.17;
    // residuals alternate in sign but square to the same value.
    const Case cases[] = {{0.0, 1.0, 2.0}, {1.0, 1.0, 2.0}, {0.0, 3.0, 0.5}};
    // Seeded once: the three cases continue one stream, and FillRegression refills the same state
    // each time.
    setseedall(4242, 1717);
    auto S = NewState();
    for (const Case& c : cases) {
        const double b[4] = {0, 0, 0, 0};
        const double offset[5] = {c.residual, -c.residual, c.residual, -c.residual, c.residual};
        FillRegression(*S, b, 1.0, offset);
        S->cfg.aTau = c.aTau;
        S->cfg.bTau = c.bTau;
        const double shape = c.aTau + 2.5;
        const double rate = c.bTau + 0.5 * 5 * c.residual * c.residual;
        const int N = 20000;
        std::vector<double> draws(N);
        for (double& d : draws) d = DrawTau(*S);
        // Independent draws: five standard errors of the mean.
        const double sd = std::sqrt(shape) / rate;
        EXPECT_NEAR(Mean(draws), shape / rate, 5 * sd / std::sqrt(N)) << "residual " << c.residual;
        EXPECT_NEAR(Variance(draws), shape / (rate * rate), 0.05 * shape / (rate * rate));
    }
}

// ---------------------------------------------------------------- single coefficients

TEST(SingleCoefficient, ConstantIsDrawnAroundItsShrunkMean)
{
    // Every AlphaX = exp(c): the conditional mean is n c / s2 / (n / s2 + 1 / V).
    const double c = 1.3, s2 = 0.5;
    // With V = 0.1 the prior pulls hard: P = 10 + 10 = 20 and the mean is 13/20 = 0.65, half of c;
    // with V = 1e6 the mean is c within 0.02.
    const double V[] = {1e6, 0.1};
    setseedall(999, 777);
    auto S = NewState();
    for (double v : V) {
        const double b[4] = {c, 0, 0, 0};
        FillRegression(*S, b, s2);
        S->cfg.sigmap = v;
        // The other slots passed as current coefficients are 0, matching the data, which hold only
        // a constant.
        const double zero[4] = {0, 0, 0, 0};
        const double P = 5 / s2 + 1 / v;
        const double expected = (5 * c / s2) / P;
        const int N = 20000;
        std::vector<double> draws(N);
        for (double& d : draws) d = UpdateConstant(*S, zero);
        EXPECT_NEAR(Mean(draws), expected, 5 * std::sqrt(1 / P / N)) << "V " << v;
        EXPECT_NEAR(Variance(draws), 1 / P, 0.05 / P) << "V " << v;
        if (v > 1e5) {
            EXPECT_NEAR(Mean(draws), c, 0.02);
        }
    }
}

TEST(SingleCoefficient, ResidualRemovesTheOtherThreeSlots)
{
    // With a tiny AlphaVariance the draw sits on the regression value; a residual that
    // forgot a slot would miss it by far more than the tolerance.
    const double truth[4] = {0.7, -0.4, 0.3, 0.25};
    // The constant's precision is 5/1e-10, so its draw has a standard deviation of about 4.5e-6,
    // far inside the 1e-4 tolerance.
    auto S = RegressionState(truth, 1e-10);
    S->cfg.sigmap = 1e6;
    setseedall(12345, 678910);
    // Each update reads the other three entries of truth; the three calls continue one random
    // stream.
    EXPECT_NEAR(UpdateConstant(*S, truth), truth[0], 1e-4);
    EXPECT_NEAR(UpdateG1(*S, truth), truth[1], 1e-4);
    EXPECT_NEAR(UpdateG2(*S, truth), truth[2], 1e-4);
}

TEST(SingleCoefficient, DrawIsSqrtOfInversePrecisionTimesOneNormalPlusMean)
{
    const double b[4] = {0.2, 0.5, -0.1, 0.0};
    auto S = RegressionState(b, 0.8);
    // Precision P = sum G2^2 / s2 + 1/sigmap and mean sum/P, where each residual e removes the
    // constant, G1 and G1*G2 terms but not G2.
    double P = 0.0, sum = 0.0;
    for (int s = 0; s < 5; ++s) {
        P += kG2[s] * kG2[s];
        const double e = std::log(S->AlphaX[s]) - b[0] - b[1] * kG1[s] - b[3] * kG1[s] * kG2[s];
        sum += kG2[s] * e / 0.8;
    }
    // sigmap is the value DefaultSettings set inside FillRegression.
    P = P / 0.8 + 1 / S->cfg.sigmap;
    setseedall(12345, 678910);
    const double z = genstdnorm();
    // Reseeding before both the reference normal and UpdateG2 shows the draw uses the first normal
    // after seeding as sqrt(1/P) z + mean.
    setseedall(12345, 678910);
    EXPECT_NEAR(UpdateG2(*S, b), std::sqrt(1 / P) * z + sum / P, 1e-14);
}

// ---------------------------------------------------------------- multi-coefficient draws

TEST(UpdateLogLinMulti, FillsTheSlotsOfEachModelAndZeroesTheRest)
{
    // AlphaX follows the model exactly and AlphaVariance is tiny: the draw recovers the
    // model's coefficients in their own slots.
    const double all[4] = {0.7, -0.4, 0.3, 0.25};
    setseedall(31, 41);
    auto S = NewState();
    // Codes 1, 2 and 4 are left out: UpdateLogLinMulti refuses them, as checked further down.
    for (int32_t code : {3, 5, 6, 7, 14, 15}) {
        double truth[4];
        // truth holds all[j] in the model's slots and 0 elsewhere, e.g. code 6 gives {0, -0.4,
        // 0.3, 0}.
        for (int j = 0; j < 4; ++j) truth[j] = (code & (1 << j)) ? all[j] : 0.0;
        FillRegression(*S, truth, 1e-8);
        S->cfg.sigmap = 1e6;
        // Prefilled with 9 so a slot the routine fails to write shows up in the zero check.
        double out[4] = {9, 9, 9, 9};
        UpdateLogLinMulti(*S, code, out);
        for (int j = 0; j < 4; ++j) {
            if (code & (1 << j))
                EXPECT_NEAR(out[j], truth[j], 2e-3) << "code " << code << " slot " << j;
            else
                EXPECT_EQ(out[j], 0.0) << "code " << code << " slot " << j;
        }
    }
}

TEST(UpdateLogLinMulti, DrawsFromTheConditionalMeanAndCovariance)
{
    // Model 3 (1, G1) with a hand-inverted 2 x 2 precision.
    const double b[4] = {0.5, -0.6, 0, 0};
    const double offset[5] = {0.3, -0.2, 0.1, -0.4, 0.25};
    const double s2 = 0.7, V = 2.0;
    auto S = RegressionState(b, s2, offset);
    S->cfg.sigmap = V;
    double xtx[2][2] = {{0, 0}, {0, 0}}, xty[2] = {0, 0};
    for (int s = 0; s < 5; ++s) {
        const double x[2] = {1.0, kG1[s]};
        const double y = std::log(S->AlphaX[s]);
        for (int i = 0; i < 2; ++i) {
            xty[i] += x[i] * y;
            for (int j = 0; j < 2; ++j) xtx[i][j] += x[i] * x[j];
        }
    }
    // Precision P = XtX/s2 + I/V written out for the 2 by 2 case; its inverse C = adj(P)/det is
    // the expected covariance and C Xty / s2 the expected mean.
    const double p00 = xtx[0][0] / s2 + 1 / V, p01 = xtx[0][1] / s2, p11 = xtx[1][1] / s2 + 1 / V;
    const double det = p00 * p11 - p01 * p01;
    const double c00 = p11 / det, c01 = -p01 / det, c11 = p00 / det;
    const double m0 = (c00 * xty[0] + c01 * xty[1]) / s2, m1 = (c01 * xty[0] + c11 * xty[1]) / s2;

    setseedall(2718, 2818);
    const int N = 40000;
    std::vector<double> w0(N), w1(N);
    for (int i = 0; i < N; ++i) {
        double out[4];
        UpdateLogLinMulti(*S, 3, out);
        w0[i] = out[0];
        w1[i] = out[1];
    }
    // Mean tolerances are five standard errors of 40000 draws; variances and covariance must lie
    // within 4 percent, the covariance relative to sqrt(c00 c11).
    EXPECT_NEAR(Mean(w0), m0, 5 * std::sqrt(c00 / N));
    EXPECT_NEAR(Mean(w1), m1, 5 * std::sqrt(c11 / N));
    EXPECT_NEAR(Variance(w0), c00, 0.04 * c00);
    EXPECT_NEAR(Variance(w1), c11, 0.04 * c11);
    double cov = 0.0;
    const double a0 = Mean(w0), a1 = Mean(w1);
    for (int i = 0; i < N; ++i) cov += (w0[i] - a0) * (w1[i] - a1);
    cov /= N - 1;
    EXPECT_NEAR(cov, c01, 0.04 * std::sqrt(c00 * c11));
}

TEST(UpdateLogLinMulti, SourcesWithEqualFactorsStillGiveADraw)
{
    // Two identical sources make XtX singular; the 1/V term keeps P positive definite.
    auto S = NewState();
    DefaultSettings(*S);
    S->NumSources = 2;
    for (int s = 0; s < 2; ++s) {
        S->Sources[s].G1 = 1.5;
        S->Sources[s].G2 = -0.5;
        S->AlphaX[s] = 2.0;
    }
    S->AlphaVariance = 1.0;
    BuildModelDesign(*S);
    setseedall(12345, 678910);
    double out[4];
    UpdateLogLinMulti(*S, 15, out);
    for (double v : out) EXPECT_TRUE(std::isfinite(v));
}

TEST(DrawMvn, DrawsInSinglePrecisionMeanPlusUTransposedZ)
{
    // Covariance [[4, 2], [2, 3]]: U = [[2, 1], [0, sqrt 2]], x = mean + U^T z.
    MAT mean = mat_new(2, 1, MAT_NONE), cov = mat_new(2, 2, MAT_NONE);
    mean[0][0] = 0.1;
    mean[1][0] = -2.3;
    cov[0][0] = 4;
    cov[0][1] = cov[1][0] = 2;
    cov[1][1] = 3;
    setseedall(12345, 678910);
    // Two normals in order, z1 then z2, held as float like the values DrawMvn works with.
    const float z1 = genstdnorm(), z2 = genstdnorm();
    setseedall(12345, 678910);
    double out[2];
    DrawMvn(mean, cov, out);
    // U is the upper Cholesky factor: 2*2 = 4, 2*1 = 2, 1*1 + sqrt2*sqrt2 = 3. Each cast below
    // replays one float rounding: the mean enters as float (0.1f, -2.3f), x1 = 2 z1 + 0.1 and x2 =
    // 1 z1 + sqrt2 z2 - 2.3.
    const float u22 = (float)std::sqrt(2.0);
    const float x1 = (float)((double)(float)(2.0f * (double)z1) + (double)0.1f);
    const float a2 = (float)((double)(float)(1.0f * (double)z1) + (double)u22 * z2);
    const float x2 = (float)((double)a2 + (double)(-2.3f));
    EXPECT_EQ(out[0], (double)x1);
    EXPECT_EQ(out[1], (double)x2);
    EXPECT_EQ(cov[0][1], 2.0) << "the caller's covariance is not factorised";
    mat_release(mean);
    mat_release(cov);
}

// ---------------------------------------------------------------- the coefficient step

TEST(CoefficientStep, EveryModelDrawsItsOwnSlotsOnly)
{
    const double all[4] = {0.7, -0.4, 0.3, 0.25};
    setseedall(5, 7);
    auto S = NewState();
    for (int32_t code : kAllCodes) {
        double truth[4];
        for (int j = 0; j < 4; ++j) truth[j] = (code & (1 << j)) ? all[j] : 0.0;
        FillRegression(*S, truth, 1e-8);
        S->cfg.sigmap = 1e6;
        // CurrentModel selects which slots CoefficientStep draws; the stale 5.0 values in the
        // model's slots must be replaced and the zeros outside must stay exactly zero.
        S->CurrentModel = code;
        // A valid state: slots outside the model are 0; the model's own hold stale values.
        for (int j = 0; j < 4; ++j) S->LogLinPar[j] = (code & (1 << j)) ? 5.0 : 0.0;
        // Single-coefficient codes 1, 2 and 4 are included here, unlike the multi-coefficient
        // test.
        CoefficientStep(*S);
        for (int j = 0; j < 4; ++j) {
            if (code & (1 << j))
                EXPECT_NEAR(S->LogLinPar[j], truth[j], 2e-3) << "code " << code << " slot " << j;
            else
                EXPECT_EQ(S->LogLinPar[j], 0.0) << "code " << code << " slot " << j;
        }
    }
}

TEST(CoefficientStep, ModelTwoClearsTheConstantBeforeDrawingG1)
{
    // A stale constant must not enter the residual of the G1 draw.
    const double truth[4] = {0.0, -0.4, 0.0, 0.0};
    auto S = RegressionState(truth, 1e-8);
    S->cfg.sigmap = 1e6;
    S->CurrentModel = 2;
    // If the stale 3.0 stayed in the residual, the G1 draw would shift by -3 * sum G1 / sum G1^2 =
    // -3 * 3.6 / 8.5, about -1.27, landing near -1.67 instead of -0.4.
    const double stale[4] = {3.0, 0.0, 0.0, 0.0};
    for (int j = 0; j < 4; ++j) S->LogLinPar[j] = stale[j];
    setseedall(12345, 678910);
    CoefficientStep(*S);
    EXPECT_EQ(S->LogLinPar[0], 0.0);
    EXPECT_NEAR(S->LogLinPar[1], -0.4, 1e-3);
}

TEST(CoefficientStep, CodesOutsideTheModelSpaceStop)
{
    ScopedFatalStopHandler handler;
    const double b[4] = {0, 0, 0, 0};
    auto S = RegressionState(b, 1.0);
    // Invalid codes stop both the dispatcher and the multi-coefficient draw with the same message.
    for (int32_t code : {0, 8, 9, 13, 16}) {
        S->CurrentModel = code;
        try {
            CoefficientStep(*S);
            ADD_FAILURE() << "code " << code << " did not stop";
        } catch (const FatalStopCalled& e) {
            EXPECT_STREQ(e.what(), "model not allowed.\n");
        }
        double out[4];
        try {
            UpdateLogLinMulti(*S, code, out);
            ADD_FAILURE() << "code " << code << " did not stop";
        } catch (const FatalStopCalled& e) {
            EXPECT_STREQ(e.what(), "model not allowed.\n");
        }
    }
    // Valid single-coefficient models are still refused by UpdateLogLinMulti; only the exception
    // type is checked.
    for (int32_t code : {1, 2, 4}) {
        double out[4];
        EXPECT_THROW(UpdateLogLinMulti(*S, code, out), FatalStopCalled) << "code " << code;
    }
}

TEST(UpdateLogLinMulti, ASingularPrecisionStopsInsteadOfReadingAMissingMatrix)
{
    // An infinite prior variance removes the 1/V term; two identical sources leave XtX
    // exactly singular, so the toolkit's inverse yields no matrix.
    ScopedFatalStopHandler handler;
    auto S = NewState();
    DefaultSettings(*S);
    S->NumSources = 2;
    for (int s = 0; s < 2; ++s) {
        S->Sources[s].G1 = 2.0;
        S->Sources[s].G2 = 1.0;
        S->AlphaX[s] = 1.0;
    }
    S->AlphaVariance = 1.0;
    // With sigmap infinite, 1/V is 0; both sources give the row (1, 2), so for code 3 XtX = [[2,
    // 4], [4, 8]] with determinant 0.
    S->cfg.sigmap = INFINITY;
    BuildModelDesign(*S);
    double out[4];
    try {
        UpdateLogLinMulti(*S, 3, out);
        ADD_FAILURE() << "no stop";
    } catch (const FatalStopCalled& e) {
        EXPECT_STREQ(e.what(), "log-linear coefficients: the precision matrix is singular.\n");
    }
    const double b[4] = {0.1, 0.2, 0, 0};
    // ModelJumpDensity on the same singular state also ends in a fatal stop.
    EXPECT_THROW(ModelJumpDensity(*S, 1, 3, b), FatalStopCalled);
}

// No handler here, so the stop ends the process; EXPECT_EXIT runs it in a child and requires exit
// code 1 and standard error matching the whole pattern.
TEST(DrawMvnDeathTest, ACovarianceTheLibraryRefusesIsAnnouncedWithTheSettingsToChange)
{
    // Not positive definite in single precision: the library stops with its own words, which
    // now follow the settings that lead there and end with a line end.
    MAT mean = mat_new(2, 1, MAT_NONE), cov = mat_new(2, 2, MAT_NONE);
    mean[0][0] = mean[1][0] = 0.0;
    // 1e-50 is below the smallest positive float, so in single precision this entry becomes 0 and
    // the matrix is no longer positive definite.
    cov[0][0] = 1e-50;
    cov[1][1] = 1.0;
    cov[0][1] = cov[1][0] = 0.0;
    double out[2];
    EXPECT_EXIT(DrawMvn(mean, cov, out), ::testing::ExitedWithCode(1),
                "^The covariance of the log-linear coefficients has left single precision: .*aTau.*bTau.*\n"
                " COVM not positive definite in SETGMN\n$");
    mat_release(mean);
    mat_release(cov);
}
