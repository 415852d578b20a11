// Starting values: coefficient slots per model, the draw order of the initial state, and
// the refusals.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "ModelTestData.h"

using namespace modeltest;

namespace {

// Reseeds the shared generator and returns its first count standard normals, so a test can replay
// exactly the values a routine draws from the same seeds; the generator is left just after those
// draws.
std::vector<double> Normals(int32_t seed0, int32_t seed1, int count)
{
    setseedall(seed0, seed1);
    std::vector<double> z(count);
    for (double& v : z) v = genstdnorm();
    return z;
}

// Bit j of code marks slot j as part of the model, as the in-model check below reads it;
// drawnSlots lists those slots in ascending order, e.g. code 5 = binary 101 gives {0, 2}.
struct CoefficientCase {
    int32_t code;
    std::vector<int> drawnSlots;  // slots that take the draws after the four discarded ones, in order
};

class InitialLogLinParTest : public ::testing::TestWithParam<CoefficientCase> {};

TEST_P(InitialLogLinParTest, FillsTheModelsSlotsAfterFourDiscardedDraws)
{
    const CoefficientCase& c = GetParam();
    const int k = static_cast<int>(c.drawnSlots.size());
    // Four discarded normals, k coefficient draws and one spare, which the final check compares
    // with the next draw to prove exactly 4 + k were spent; code 14 gives k = 3 and 8 normals.
    const std::vector<double> z = Normals(12345, 678910, 4 + k + 1);

    // Shared by all nine cases and never cleared between them, so the zero checks also require
    // InitialLogLinPar to overwrite slots an earlier case filled: code 7 leaves slot 0 nonzero and
    // code 14 must find it 0.
    static auto S = NewState();  // the record is large: one for every case
    setseedall(12345, 678910);
    InitialLogLinPar(*S, c.code);

    std::vector<double> expected(4, 0.0);
    // The j-th drawn value goes to the j-th listed slot: for code 6, z[4] lands in slot 1 and z[5]
    // in slot 2, and slots 0 and 3 stay 0.
    for (int j = 0; j < k; ++j) expected[c.drawnSlots[j]] = z[4 + j];
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(S->LogLinPar[slot], expected[slot]) << "code " << c.code << " slot " << slot;
        // Slots outside the model are exactly zero, the others are not.
        const bool inModel = (c.code >> slot) & 1;
        EXPECT_EQ(S->LogLinPar[slot] != 0.0, inModel) << "code " << c.code << " slot " << slot;
    }
    EXPECT_EQ(CoefficientCount(c.code), k);
    // Exactly 4 + k normals were spent.
    EXPECT_EQ(static_cast<double>(genstdnorm()), z[4 + k]) << "code " << c.code;
}

// Every listed code that sets bit 3 also sets bits 1 and 2; codes 8, 9, 12 and 13 lack one of
// those and are among the refusals checked below.
INSTANTIATE_TEST_SUITE_P(EveryModel, InitialLogLinParTest,
                         ::testing::Values(CoefficientCase{1, {0}}, CoefficientCase{2, {1}},
                                           CoefficientCase{3, {0, 1}}, CoefficientCase{4, {2}},
                                           CoefficientCase{5, {0, 2}}, CoefficientCase{6, {1, 2}},
                                           CoefficientCase{7, {0, 1, 2}},
                                           CoefficientCase{14, {1, 2, 3}},
                                           CoefficientCase{15, {0, 1, 2, 3}}));

TEST(InitialLogLinPar, CodesThatAreNoModelStopTheRun)
{
    // While handler lives, a fatal stop throws FatalStopCalled, so the loop can try every code in
    // one process.
    ScopedFatalStopHandler handler;
    auto S = NewState();
    // Zero, a negative code, codes with bit 3 but not both bits 1 and 2, and codes with a bit
    // above 3 (16, 31).
    for (int32_t code : {0, -1, 8, 9, 12, 13, 16, 31}) {
        setseedall(1, 2);
        try {
            InitialLogLinPar(*S, code);
            ADD_FAILURE() << "code " << code << " was accepted";
        } catch (const FatalStopCalled& e) {
            EXPECT_STREQ(e.what(), "model not allowed.\n") << "code " << code;
        }
    }
}

TEST(RecomputeMu, CombinesTheFourCoefficientsWithTheFactors)
{
    auto S = TwoSourceExample();  // G1 = 0.3, 2.0; G2 = 1.5, 0.2
    const double b[4] = {0.5, 2.0, -1.0, 0.25};
    std::memcpy(S->LogLinPar, b, sizeof b);
    RecomputeMu(*S);
    // Slot order is constant, G1, G2, G1*G2: for source 0 this is 0.5 + 0.6 - 1.5 + 0.1125 =
    // -0.2875.
    EXPECT_NEAR(S->mu[0], 0.5 + 2.0 * 0.3 - 1.0 * 1.5 + 0.25 * 0.3 * 1.5, 1e-15);
    EXPECT_NEAR(S->mu[1], 0.5 + 2.0 * 2.0 - 1.0 * 0.2 + 0.25 * 2.0 * 0.2, 1e-15);
}

// The initial state rebuilt draw by draw, in the documented order.
TEST(SetInitialState, DrawsEveryValueInTheDocumentedOrder)
{
    auto S = TwoSourceExample();
    DefaultSettings(*S);
    // Model 15 makes all four coefficient slots drawn.
    S->cfg.model = 15;
    S->cfg.aTau = 1.5;
    S->cfg.bTau = 2.0;
    // Runs before seeding because the allele frequency draws at the end read DirichletPar.
    SetDirichletPar(*S);
    setseedall(4711, 815);
    SetInitialState(*S);

    // Reseed and replay the whole sequence; every check is bitwise, so both the order of draws and
    // the order of floating-point terms must match.
    setseedall(4711, 815);
    float u;
    do u = genunit(); while (u >= 1.0f);
    EXPECT_EQ(S->w, static_cast<double>(u));
    for (int j = 0; j < 4; ++j) genstdnorm();  // discarded
    double b[4];
    for (double& v : b) v = genstdnorm();
    for (int j = 0; j < 4; ++j) EXPECT_EQ(S->LogLinPar[j], b[j]);
    EXPECT_EQ(S->CurrentModel, 15);
    // Shape is aTau + NumSources/2 = 1.5 + 2 * 0.5 = 2.5; the gamma draw over bTau is a precision,
    // and AlphaVariance is its reciprocal.
    const double G = gengammacf(2 * 0.5 + 1.5);
    EXPECT_EQ(S->AlphaVariance, 1.0 / (G / 2.0));
    double alpha[2];
    for (int s = 0; s < 2; ++s) {
        const double mu = b[1] * S->Sources[s].G1 + b[0] + b[2] * S->Sources[s].G2
                          + b[3] * S->Sources[s].G1 * S->Sources[s].G2;
        EXPECT_EQ(S->mu[s], mu);
        // One normal per source, in source order, after the gamma draw; AlphaX is log-normal
        // around mu.
        const double z = genstdnorm();
        alpha[s] = std::exp(std::sqrt(S->AlphaVariance) * z + mu);
        EXPECT_EQ(S->AlphaX[s], alpha[s]);
    }
    double x[2];
    // Then the mixture proportions from Dirichlet(AlphaX), then allele frequencies source by
    // source, locus by locus.
    gendirichlet(x, alpha, 2);
    EXPECT_EQ(S->x[0], x[0]);
    EXPECT_EQ(S->x[1], x[1]);
    for (int s = 0; s < 2; ++s)
        for (int l = 0; l < 2; ++l) {
            const LocusData& L = S->Sources[s].loci[l];
            double p[MaxAlleles];
            gendirichlet(p, L.DirichletPar, L.NumAlleles);
            for (int k = 0; k < L.NumAlleles; ++k)
                EXPECT_EQ(L.p[k], p[k]) << "source " << s << " locus " << l << " allele " << k;
        }
}

TEST(SetInitialState, SameSeedsGiveTheSameStartAndValidFrequencies)
{
    // Two separate states from the same seeds must agree bit for bit in every drawn value.
    auto A = TwoSourceExample(), B = TwoSourceExample();
    DefaultSettings(*A);
    DefaultSettings(*B);
    SetDirichletPar(*A);
    SetDirichletPar(*B);
    setseedall(12345, 678910);
    SetInitialState(*A);
    setseedall(12345, 678910);
    SetInitialState(*B);
    EXPECT_EQ(A->w, B->w);
    EXPECT_EQ(0, std::memcmp(A->LogLinPar, B->LogLinPar, sizeof A->LogLinPar));
    EXPECT_EQ(0, std::memcmp(A->x, B->x, sizeof A->x));
    EXPECT_EQ(0, std::memcmp(A->AlphaX, B->AlphaX, sizeof A->AlphaX));
    EXPECT_EQ(A->AlphaVariance, B->AlphaVariance);
    for (int s = 0; s < 2; ++s)
        for (int l = 0; l < 2; ++l)
            EXPECT_EQ(0, std::memcmp(A->Sources[s].loci[l].p, B->Sources[s].loci[l].p,
                                     sizeof(double) * (size_t)A->Sources.Width(l)));
    // Source 2 has a count of 0 at locus 2: that allele still starts positive.
    EXPECT_EQ(A->Sources[1].loci[1].DirichletPar[0], 1.0);
    ExpectCompositionsValid(*A, "initial state");
    for (int s = 0; s < 2; ++s)
        for (int l = 0; l < 2; ++l)
            for (int k = 0; k < A->Sources[s].loci[l].NumAlleles; ++k)
                EXPECT_GT(A->Sources[s].loci[l].p[k], 0.0);
    EXPECT_GT(A->w, 0.0);
    EXPECT_LT(A->w, 1.0);
    // DefaultSettings starts in model 2, which draws only slot 1.
    EXPECT_EQ(A->CurrentModel, 2);
    EXPECT_EQ(A->LogLinPar[0], 0.0);  // model 2 has no constant
}

TEST(SetInitialState, GenerationZeroFixesWAtOneWithoutAUniform)
{
    auto S = TwoSourceExample();
    DefaultSettings(*S);
    // With Generation 0 no uniform is spent, so the first normals after seeding go to the
    // coefficients, as the replay with a fresh InitialLogLinPar(2) below shows.
    S->cfg.Generation = 0;
    SetDirichletPar(*S);
    setseedall(12345, 678910);
    SetInitialState(*S);
    EXPECT_EQ(S->w, 1.0);

    // The coefficients are the ones drawn straight after seeding.
    auto R = NewState();
    setseedall(12345, 678910);
    InitialLogLinPar(*R, 2);
    EXPECT_EQ(S->LogLinPar[1], R->LogLinPar[1]);
}

TEST(SetInitialState, InvalidInitialModelStopsTheRun)
{
    ScopedFatalStopHandler handler;
    auto S = TwoSourceExample();
    DefaultSettings(*S);
    S->cfg.model = 9;  // a ModelNumber left unconverted is no ModelCode
    SetDirichletPar(*S);
    setseedall(12345, 678910);
    try {
        SetInitialState(*S);
        ADD_FAILURE() << "accepted";
    } catch (const FatalStopCalled& e) {
        EXPECT_STREQ(e.what(), "model not allowed.\n");
    }
}

// The gamma draw of the precision needs a shape above 1.
TEST(SetInitialState, PrecisionShapeNotAboveOneIsRefused)
{
    ScopedFatalStopHandler handler;
    struct Case {
        int sources;
        double aTau;
        bool refused;
    };
    // The shape aTau + sources/2 must exceed 1: two sources with 0 and one with 0.5 both give 1
    // and are refused; 0.01 with two gives 1.01 and 0.75 with one gives 1.25, both accepted.
    for (const Case& c : {Case{2, 0.0, true}, Case{2, -0.5, true}, Case{1, 0.5, true},
                          Case{2, 0.01, false}, Case{1, 0.75, false}}) {
        auto S = TwoSourceExample();
        DefaultSettings(*S);
        S->NumSources = c.sources;
        S->cfg.aTau = c.aTau;
        SetDirichletPar(*S);
        setseedall(12345, 678910);
        bool refused = false;
        try {
            SetInitialState(*S);
        } catch (const FatalStopCalled& e) {
            refused = true;
            EXPECT_NE(std::strstr(e.what(), "aTau"), nullptr) << e.what();
        }
        EXPECT_EQ(refused, c.refused) << c.sources << " sources, aTau " << c.aTau;
    }
}

// Factors far outside the scale of the log-linear model overflow exp(mu): the start is
// refused with the reason instead of searching for ever in the gamma generator.
TEST(SetInitialState, FactorsTooLargeForTheModelAreRefused)
{
    ScopedFatalStopHandler handler;
    // Both signs and a much larger value, set on both sources; each must stop with a message
    // containing "rescale them.".
    for (double g1 : {2601.0, -2601.0, 1e6}) {
        auto S = TwoSourceExample();
        DefaultSettings(*S);
        S->Sources[0].G1 = g1;
        S->Sources[1].G1 = g1;
        SetDirichletPar(*S);
        setseedall(12345, 678910);
        try {
            SetInitialState(*S);
            ADD_FAILURE() << "accepted G1 " << g1;
        } catch (const FatalStopCalled& e) {
            EXPECT_NE(std::strstr(e.what(), "rescale them."), nullptr) << e.what();
        }
    }
}

}  // namespace
