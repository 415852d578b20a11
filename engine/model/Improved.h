// The improved sampler: the same posterior as the classic moves, explored with moves that
// follow its shape. The composition is held as log gamma variables (ImprovedState); AlphaX
// moves both with them fixed (centred) and carrying them along (non-centred), and so do the
// coefficients and the variance of log AlphaX; the model is drawn with the coefficients
// integrated out. Widths are tuned during the burn-in only and then frozen.
#pragma once

#include <cstdint>

#include "core/SamplerState.h"

// --- the gamma law on the log scale
double Digamma(double a);
double Trigamma(double a);
// log of a Gamma(a, 1) draw, exact in its tail for small a where the draw itself underflows.
double LogGammaDraw(double a);
// Density of log y when y ~ Gamma(a, 1), log a given: a log y - y - log Gamma(a).
double LogGammaLogDensity(double logY, double logA);
// The map that carries log y along a change of its shape: log y is held at the same
// standardised value, (log y - E) / sd with the mean and sd of log y at that shape.
struct LogGammaScale {
    double mean;    // digamma
    double logSd;   // log sqrt(trigamma)
};
LogGammaScale LogGammaScaleOf(double logA);
// log y carried from shape exp(fromLogA) to exp(toLogA) at its standardised value; change
// receives the change of its log density, the map's Jacobian included.
double CarryLogY(double logY, double fromLogA, double toLogA, double& change);
// Bounds on log AlphaX the improved moves keep to; proposals outside are rejected, a rule
// that treats the current and the proposed state alike.
constexpr double LogAlphaBound = 690.0;

// How the improved moves evaluate the likelihood at a proposed composition: the plain way or
// from the cached products. Fills S.ProposedLik; returns the total.
using ProposedTotalAt = long double (*)(SamplerState& S, const double* x);
long double PlainProposedTotalAt(SamplerState& S, const double* x);
long double CachedProposedTotalAt(SamplerState& S, const double* x);

// Robbins-Monro on a log proposal width towards an acceptance of 0.44, when adapt is set (the
// burn-in); k is the iteration.
void AdaptStep(double& logStep, bool accepted, bool adapt, int32_t k);
// log of the sum of exp(v[s]), without overflow.
double LogSumExp(const double* v, int n);
// Shares x[s] = y[s] / sum of y from log y.
void SharesOf(const double* logY, int n, double* x);

// --- start-up and the moves of one iteration
// After the classic initial state: y drawn at the starting AlphaX, x from it, widths set.
void ImprovedStartUp(SamplerState& S);
// x and AlphaX from their log-scale values.
void SyncImprovedShares(SamplerState& S);

// The precision (Gibbs, as classic but on log AlphaX in double).
void ImprovedDrawVariance(SamplerState& S);
// RJMCMC: the model drawn with the coefficients integrated out, then the coefficients;
// otherwise the coefficients of the current model. mu follows.
void ImprovedModelAndCoefficients(SamplerState& S, bool jump);
// Non-centred random walks of each coefficient of the model and of log AlphaVariance.
void ImprovedCarriedHyperMoves(SamplerState& S, ProposedTotalAt at, bool adapt, int32_t k);
// Per source: log AlphaX centred and carried, then the scale of y, then each log y.
void ImprovedAlphaAndComposition(SamplerState& S, ProposedTotalAt at, bool adapt, int32_t k);
// logit-scale random walk of w (F1).
void ImprovedMatingMove(SamplerState& S, bool adapt, int32_t k);

// The tuned widths as a block of the .art file.
void WriteImprovedWidths(const SamplerState& S, FILE* f, int32_t k);
// Log marginal density of log AlphaX under a model, the coefficients integrated out
// (tests compare it with the direct formula).
double ModelLogMarginal(const SamplerState& S, int32_t code);
