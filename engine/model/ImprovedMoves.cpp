// The improved sampler's moves of AlphaX, the composition and w, and its start-up.
#include <cmath>
#include <cstdio>

#include "model/Improved.h"
#include "model/IncrementalLikelihood.h"
#include "model/model.h"
#include "random/ranlib.h"

namespace {

double Normal() { return (double)genstdnorm(); }

// The change of the normal prior of log AlphaX[s] from la to prop.
double LogAlphaPriorChange(double prop, double la, double mu, double var)
{
    return -((prop - mu) * (prop - mu) - (la - mu) * (la - mu)) / (2.0 * var);
}

// The log-likelihood of a proposal with log y changed at the sources given, formed into
// S.ProposedX and S.ProposedLik.
long double ProposedTotalFor(SamplerState& S, const double* logY, ProposedTotalAt at)
{
    SharesOf(logY, S.NumSources, S.ProposedX);
    return at(S, S.ProposedX);
}

void AcceptComposition(SamplerState& S, long double total)
{
    AcceptProposedRecords(S);
    S.LogLikelihood = total;
    for (int s = 0; s < S.NumSources; ++s) S.x[s] = S.ProposedX[s];
}

}  // namespace

// Robbins-Monro on the log width, during the burn-in only: the kept chain runs on frozen
// widths, so it is a proper Markov chain.
void AdaptStep(double& logStep, bool accepted, bool adapt, int32_t k)
{
    if (!adapt) return;
    const double gain = std::pow((double)(k < 1 ? 1 : k), -0.6);
    logStep += gain * ((accepted ? 1.0 : 0.0) - 0.44);
    if (logStep < -16.0) logStep = -16.0;
    if (logStep > 3.0) logStep = 3.0;
}

void SharesOf(const double* logY, int n, double* x)
{
    const double total = LogSumExp(logY, n);
    for (int s = 0; s < n; ++s) x[s] = std::exp(logY[s] - total);
}

double LogSumExp(const double* v, int n)
{
    double m = v[0];
    for (int s = 1; s < n; ++s)
        if (v[s] > m) m = v[s];
    double sum = 0.0;
    for (int s = 0; s < n; ++s) sum += std::exp(v[s] - m);
    return m + std::log(sum);
}

long double PlainProposedTotalAt(SamplerState& S, const double* x)
{
    return RecordsAt(S, x, S.ProposedLik);
}

long double CachedProposedTotalAt(SamplerState& S, const double* x)
{
    // A zero frequency left in the state: the plain terms replace it as they read it.
    if (!CacheReady(S)) {
        ++S.PlainMoves;
        const long double total = PlainProposedTotalAt(S, x);
        AfterPlainEvaluation(S, 0, 0, -1, -1);
        return total;
    }
    const bool f1 = S.cfg.Generation != 0;
    for (int i = 0; i < S.NumMixture; ++i) {
        IndividualLikelihood& r = S.ProposedLik[i];
        CachedTermsAt(S, x, i, r);
        S.Cache.ProposedArg[i] = LogLArgument(f1, r.L0, r.L1, r.L2, S.w);
    }
    return ProposedLogsFromArguments(S);
}

void SyncImprovedShares(SamplerState& S)
{
    ImprovedState& I = S.Improved;
    SharesOf(I.LogY, S.NumSources, S.x);
    for (int s = 0; s < S.NumSources; ++s) S.AlphaX[s] = std::exp(I.LogAlphaX[s]);
}

void ImprovedStartUp(SamplerState& S)
{
    ImprovedState& I = S.Improved;
    const int n = S.NumSources;
    for (int s = 0; s < n; ++s) {
        double la = std::log(S.AlphaX[s]);
        if (la > LogAlphaBound) la = LogAlphaBound;
        if (la < -LogAlphaBound) la = -LogAlphaBound;
        I.LogAlphaX[s] = la;
    }
    // Gamma variables at the starting AlphaX: the classic draw of x may have underflowed.
    for (int s = 0; s < n; ++s) I.LogY[s] = LogGammaDraw(std::exp(I.LogAlphaX[s]));
    SyncImprovedShares(S);
    I.LogitW = std::log(S.w) - std::log1p(-S.w);
    for (int kind = 0; kind < MoveKinds; ++kind)
        for (int s = 0; s < ParamSlots; ++s) I.Step[kind][s] = std::log(0.5);
    for (int j = 0; j < 4; ++j) I.CoefStep[j] = std::log(0.3);
    I.VarianceStep = std::log(0.5);
    I.WStep = 0.0;
    for (double& r : I.RateSum) r = 0.0;
}

void ImprovedAlphaAndComposition(SamplerState& S, ProposedTotalAt at, bool adapt, int32_t k)
{
    ImprovedState& I = S.Improved;
    const int n = S.NumSources;
    double* logY = I.LogY;
    double carried = 0.0, moved = 0.0;

    for (int s = 0; s < n; ++s) {
        const double mu = S.mu[s], var = S.AlphaVariance;
        // Centred: y held, only the two densities of log AlphaX[s] change; no likelihood.
        {
            const double la = I.LogAlphaX[s];
            const double prop = la + std::exp(I.Step[MoveAlphaCentred][s]) * Normal();
            bool ok = false;
            if (std::fabs(prop) <= LogAlphaBound) {
                const double r = LogAlphaPriorChange(prop, la, mu, var) + LogGammaLogDensity(logY[s], prop) -
                                 LogGammaLogDensity(logY[s], la);
                ok = MetropolisTest(S, r);
            }
            if (ok) I.LogAlphaX[s] = prop;
            AdaptStep(I.Step[MoveAlphaCentred][s], ok, adapt, k);
        }
        // Carried: y[s] keeps its standardised value, so x moves with AlphaX.
        {
            const double la = I.LogAlphaX[s];
            const double prop = la + std::exp(I.Step[MoveAlphaCarried][s]) * Normal();
            bool ok = false;
            if (std::fabs(prop) <= LogAlphaBound) {
                const double ly = logY[s];
                double carriedChange;
                const double lyNew = CarryLogY(ly, la, prop, carriedChange);
                logY[s] = lyNew;
                const long double total = ProposedTotalFor(S, logY, at);
                logY[s] = ly;
                const double r = LogAlphaPriorChange(prop, la, mu, var) + carriedChange +
                                 (double)(total - S.LogLikelihood);
                ok = std::isfinite(lyNew) && MetropolisTest(S, r);
                if (ok) {
                    I.LogAlphaX[s] = prop;
                    logY[s] = lyNew;
                    AcceptComposition(S, total);
                }
            }
            if (ok) carried += 1.0;
            AdaptStep(I.Step[MoveAlphaCarried][s], ok, adapt, k);
        }
    }
    for (int s = 0; s < n; ++s) S.AlphaX[s] = std::exp(I.LogAlphaX[s]);

    // The scale of y given x is Gamma(sum of AlphaX): an exact draw that leaves x as it is.
    {
        double A = 0.0;
        for (int s = 0; s < n; ++s) A += S.AlphaX[s];
        const double old = LogSumExp(logY, n);
        const double scale = LogGammaDraw(A);
        for (int s = 0; s < n; ++s) logY[s] = logY[s] - old + scale;
    }

    // Each gamma variable on the log scale: small shares move on their own scale.
    for (int s = 0; s < n; ++s) {
        const double ly = logY[s];
        const double prop = ly + std::exp(I.Step[MoveLogY][s]) * Normal();
        logY[s] = prop;
        const long double total = ProposedTotalFor(S, logY, at);
        const double r = LogGammaLogDensity(prop, I.LogAlphaX[s]) - LogGammaLogDensity(ly, I.LogAlphaX[s]) +
                         (double)(total - S.LogLikelihood);
        const bool ok = MetropolisTest(S, r);
        if (ok) {
            AcceptComposition(S, total);
            moved += 1.0;
        } else {
            logY[s] = ly;
        }
        AdaptStep(I.Step[MoveLogY][s], ok, adapt, k);
    }
    // x stays as the last accepted move left it: the records were formed from exactly it.
    I.RateSum[0] += moved / n;
    I.RateSum[3] += carried / n;
}

void ImprovedMatingMove(SamplerState& S, bool adapt, int32_t k)
{
    ImprovedState& I = S.Improved;
    const double lw = I.LogitW;
    const double prop = lw + std::exp(I.WStep) * Normal();
    const double w = 1.0 / (1.0 + std::exp(-prop));
    const long double total = MatingProposalLogs(S, w);
    // The flat prior of w seen on the logit scale: log w(1 - w), formed without rounding w.
    auto logJacobian = [](double l) { return -(std::log1p(std::exp(-std::fabs(l))) * 2.0 + std::fabs(l)); };
    const double r = (double)(total - S.LogLikelihood) + logJacobian(prop) - logJacobian(lw);
    const bool ok = w > 0.0 && w < 1.0 && MetropolisTest(S, r);
    if (ok) {
        I.LogitW = prop;
        AcceptMatingProposal(S, w, total);
    }
    AdaptStep(I.WStep, ok, adapt, k);
    I.RateSum[1] += ok ? 1.0 : 0.0;
}

void WriteImprovedWidths(const SamplerState& S, FILE* f, int32_t k)
{
    const ImprovedState& I = S.Improved;
    const int n = S.NumSources;
    std::fprintf(f, "Proposal widths of the improved sampler, fixed from iteration %d on.\n", k);
    const char* names[MoveKinds] = {"log y:", "log AlphaX, y fixed:", "log AlphaX, y carried:"};
    for (int kind = 0; kind < MoveKinds; ++kind) {
        std::fprintf(f, "%s", names[kind]);
        for (int s = 0; s < n; ++s) std::fprintf(f, " %.6g", std::exp(I.Step[kind][s]));
        std::fprintf(f, "\n");
    }
    std::fprintf(f, "coefficients:");
    for (int j = 0; j < 4; ++j) std::fprintf(f, " %.6g", std::exp(I.CoefStep[j]));
    std::fprintf(f, "\nlog AlphaVariance: %.6g\n", std::exp(I.VarianceStep));
    if (S.cfg.Generation != 0) std::fprintf(f, "logit w: %.6g\n", std::exp(I.WStep));
}
