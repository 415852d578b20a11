// The improved sampler's moves of the upper level: the variance of log AlphaX, the model
// with its coefficients integrated out, the coefficients, and random walks of the
// coefficients and of the variance that carry AlphaX and y along.
#include <cmath>

#include "model/Improved.h"
#include "model/model.h"
#include "random/ranlib.h"

namespace {

constexpr int Codes[9] = {1, 2, 3, 4, 5, 6, 7, 14, 15};

// Slot j's design column (constant, G1, G2, interaction) at source s.
double Column(const SamplerState& S, int slot, int s)
{
    return DesignValue(S.Sources[s], 1 << slot);
}

// The model's slots in slot order; returns their number.
int SlotsOf(int32_t code, int* slots)
{
    int k = 0;
    for (int j = 0; j < 4; ++j)
        if (code & (1 << j)) slots[k++] = j;
    return k;
}

// The full conditional of the coefficients of a model given log AlphaX: precision
// A = X'X / var + I / sigmap, as its Cholesky factor, and c = L^-1 X' log AlphaX / var.
struct Conditional {
    int k;
    int slots[4];
    double L[4][4];
    double c[4];
    double logDet;  // log det A
};

Conditional ConditionalOf(const SamplerState& S, int32_t code)
{
    Conditional q{};
    q.k = SlotsOf(code, q.slots);
    const int n = S.NumSources, k = q.k;
    const double var = S.AlphaVariance, V = S.cfg.sigmap;
    const double* la = S.Improved.LogAlphaX;
    double A[4][4] = {}, b[4] = {};
    for (int s = 0; s < n; ++s) {
        double col[4];
        for (int a = 0; a < k; ++a) col[a] = Column(S, q.slots[a], s);
        for (int a = 0; a < k; ++a) {
            b[a] += col[a] * la[s];
            for (int c = 0; c <= a; ++c) A[a][c] += col[a] * col[c];
        }
    }
    for (int a = 0; a < k; ++a) {
        b[a] /= var;
        for (int c = 0; c <= a; ++c) A[a][c] /= var;
        A[a][a] += 1.0 / V;
    }
    // Cholesky; A is positive definite through the 1/V term.
    q.logDet = 0.0;
    for (int a = 0; a < k; ++a) {
        for (int c = 0; c <= a; ++c) {
            double sum = A[a][c];
            for (int e = 0; e < c; ++e) sum -= q.L[a][e] * q.L[c][e];
            if (a == c) {
                q.L[a][a] = std::sqrt(sum);
                q.logDet += 2.0 * std::log(q.L[a][a]);
            } else {
                q.L[a][c] = sum / q.L[c][c];
            }
        }
    }
    for (int a = 0; a < k; ++a) {
        double sum = b[a];
        for (int e = 0; e < a; ++e) sum -= q.L[a][e] * q.c[e];
        q.c[a] = sum / q.L[a][a];
    }
    return q;
}

// Log marginal density of log AlphaX under the model of q, up to terms every model shares:
// -(k log sigmap + log det A) / 2 + c'c / 2.
double LogMarginalOf(const Conditional& q, double sigmap)
{
    double cc = 0.0;
    for (int a = 0; a < q.k; ++a) cc += q.c[a] * q.c[a];
    return -0.5 * (q.k * std::log(sigmap) + q.logDet) + 0.5 * cc;
}

// A proposal of log AlphaX (la) with y carried at its standardised value: fills ly and the
// change of the densities of y (the map's Jacobian included); false out of bounds.
bool CarryY(const SamplerState& S, const double* la, double* ly, double& change)
{
    const ImprovedState& I = S.Improved;
    change = 0.0;
    for (int s = 0; s < S.NumSources; ++s) {
        if (!(std::fabs(la[s]) <= LogAlphaBound)) return false;
        double one;
        ly[s] = CarryLogY(I.LogY[s], I.LogAlphaX[s], la[s], one);
        if (!std::isfinite(ly[s])) return false;
        change += one;
    }
    return true;
}

// The likelihood part of a carried move and its test; on acceptance la, ly and x become
// the state. priorChange: the change of the moved parameter's own prior.
bool TestCarried(SamplerState& S, ProposedTotalAt at, const double* la, double priorChange)
{
    const int n = S.NumSources;
    double change;
    double carried[ParamSlots] = {};
    if (!CarryY(S, la, carried, change)) return false;
    SharesOf(carried, n, S.ProposedX);
    const long double total = at(S, S.ProposedX);
    const double r = priorChange + change + (double)(total - S.LogLikelihood);
    if (!MetropolisTest(S, r)) return false;
    ImprovedState& I = S.Improved;
    for (int s = 0; s < n; ++s) {
        I.LogAlphaX[s] = la[s];
        I.LogY[s] = carried[s];
        S.AlphaX[s] = std::exp(la[s]);
        S.x[s] = S.ProposedX[s];
    }
    AcceptProposedRecords(S);
    S.LogLikelihood = total;
    return true;
}

}  // namespace

void ImprovedDrawVariance(SamplerState& S)
{
    const int n = S.NumSources;
    double ss = 0.0;
    for (int s = 0; s < n; ++s) {
        const double d = S.Improved.LogAlphaX[s] - S.mu[s];
        ss += d * d;
    }
    const double G = gengammacf(n * 0.5 + S.cfg.aTau);
    S.AlphaVariance = (ss * 0.5 + S.cfg.bTau) / G;
}

double ModelLogMarginal(const SamplerState& S, int32_t code)
{
    return LogMarginalOf(ConditionalOf(S, code), S.cfg.sigmap);
}

void ImprovedModelAndCoefficients(SamplerState& S, bool jump)
{
    Conditional q;
    if (jump) {
        // Each model's conditional serves its marginal, then the drawn one its coefficients.
        Conditional all[9];
        double lm[9], top = -HUGE_VAL;
        for (int m = 0; m < 9; ++m) {
            all[m] = ConditionalOf(S, Codes[m]);
            lm[m] = LogMarginalOf(all[m], S.cfg.sigmap);
            if (lm[m] > top) top = lm[m];
        }
        double cum[9], total = 0.0;
        for (int m = 0; m < 9; ++m) {
            total += std::exp(lm[m] - top);
            cum[m] = total;
        }
        const double pick = (double)DrawScratchUniform(S) * total;
        int m = 0;
        while (m < 8 && cum[m] <= pick) ++m;
        if (Codes[m] != S.CurrentModel) S.Improved.RateSum[4] += 1.0;
        S.CurrentModel = Codes[m];
        q = all[m];
    } else {
        q = ConditionalOf(S, S.CurrentModel);
    }
    // The coefficients from their full conditional: mean A^-1 b, covariance A^-1.
    double z[4];
    for (int a = 0; a < q.k; ++a) z[a] = q.c[a] + (double)genstdnorm();
    double beta[4];
    for (int a = q.k - 1; a >= 0; --a) {
        double sum = z[a];
        for (int e = a + 1; e < q.k; ++e) sum -= q.L[e][a] * beta[e];
        beta[a] = sum / q.L[a][a];
    }
    for (int j = 0; j < 4; ++j) S.LogLinPar[j] = 0.0;
    for (int a = 0; a < q.k; ++a) S.LogLinPar[q.slots[a]] = beta[a];
    RecomputeMu(S);
}

void ImprovedCarriedHyperMoves(SamplerState& S, ProposedTotalAt at, bool adapt, int32_t k)
{
    ImprovedState& I = S.Improved;
    const int n = S.NumSources;
    const double V = S.cfg.sigmap;
    double la[ParamSlots];

    // Each coefficient of the model: log AlphaX keeps its distance from mu.
    int slots[4];
    const int kk = SlotsOf(S.CurrentModel, slots);
    for (int a = 0; a < kk; ++a) {
        const int j = slots[a];
        const double b = S.LogLinPar[j];
        const double step = std::exp(I.CoefStep[j]) * (double)genstdnorm();
        for (int s = 0; s < n; ++s) la[s] = I.LogAlphaX[s] + step * Column(S, j, s);
        const double bNew = b + step;
        const double prior = -(bNew * bNew - b * b) / (2.0 * V);
        const bool ok = TestCarried(S, at, la, prior);
        if (ok) {
            S.LogLinPar[j] = bNew;
            RecomputeMu(S);
        }
        AdaptStep(I.CoefStep[j], ok, adapt, k);
    }

    // log AlphaVariance: log AlphaX keeps its standardised distance from mu.
    {
        const double lv = std::log(S.AlphaVariance);
        const double lvNew = lv + std::exp(I.VarianceStep) * (double)genstdnorm();
        const double f = std::exp(0.5 * (lvNew - lv));
        for (int s = 0; s < n; ++s) la[s] = S.mu[s] + f * (I.LogAlphaX[s] - S.mu[s]);
        // The gamma prior of the precision, seen on log AlphaVariance.
        const double aT = S.cfg.aTau, bT = S.cfg.bTau;
        const double prior = (-aT * lvNew - bT * std::exp(-lvNew)) - (-aT * lv - bT * std::exp(-lv));
        const bool ok = TestCarried(S, at, la, prior);
        if (ok) S.AlphaVariance = std::exp(lvNew);
        AdaptStep(I.VarianceStep, ok, adapt, k);
    }
}
