// The chain's start-up and one iteration. The order of the calls fixes which random
// numbers every value consumes: it must not change.
#include "core/Driver.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/FatalStop.h"
#include "core/Output.h"
#include "model/Improved.h"
#include "model/IncrementalLikelihood.h"
#include "model/model.h"
#include "random/ranlib.h"

// The Gibbs step of the coefficients of the current model.
void CoefficientStep(SamplerState& S)
{
    double* b = S.LogLinPar;
    // Each case sets the coefficients its model does not use to zero; any other model code goes to
    // ModelNotAllowed.
    switch (S.CurrentModel) {
    case 1:
        b[0] = UpdateConstant(S, b);
        b[1] = b[2] = b[3] = 0.0;
        break;
    case 2:
        // The constant goes first, so the residual of the G1 draw holds none.
        b[0] = 0.0;
        b[1] = UpdateG1(S, b);
        b[2] = b[3] = 0.0;
        break;
    case 4:
        b[2] = UpdateG2(S, b);
        b[3] = 0.0;
        b[0] = b[1] = 0.0;
        break;
    case 3: case 5: case 6: case 7: case 14: case 15: {
        double scratch[4];
        UpdateLogLinMulti(S, S.CurrentModel, scratch);
        for (int j = 0; j < 4; ++j) b[j] = scratch[j];
        break;
    }
    default:
        ModelNotAllowed();
    }
}

// One uniform proposal among the nine models; the move is tried only when it differs.
void JumpStep(SamplerState& S, int32_t& AcceptJump)
{
    int m;
    // m = floor(10u) can be 0 or, when u reaches 1, 10; both are redrawn, so m is uniform over
    // 1..9. Each redraw consumes a further uniform.
    do m = (int)(10.0 * (double)genunit());
    while (m == 0 || m > 9);
    const int32_t code = ModelCodeOf(m);
    // Proposing the current model is not a move and changes no acceptance count.
    if (code != S.CurrentModel) ModelJump(S, code, AcceptJump);
}

// Sum of squared allele frequencies per source and locus: frequencies 0.5, 0.3 and 0.2 give 0.25 +
// 0.09 + 0.04 = 0.38.
void UpdateHomozygosity(SamplerState& S)
{
    for (int s = 0; s < S.NumSources; ++s)
        for (int l = 0; l < S.NumLoci; ++l) {
            LocusData& L = S.Sources[s].loci[l];
            double h = 0.0;
            for (int a = 0; a < L.NumAlleles; ++a) h += L.p[a] * L.p[a];
            L.Homozygosity = h;
        }
}

void PrefaceBadSeeds(int32_t seed0, int32_t seed1)
{
    // Seeds in range return silently. Otherwise a sentence naming both seeds is handed to
    // PrefaceLibraryStop, to come before the generator's own message.
    if (seed0 >= 1 && seed0 <= 2147483562 && seed1 >= 1 && seed1 <= 2147483398) return;
    char sentence[256];
    std::snprintf(sentence, sizeof sentence,
                  "inival.dat: the seeds are %d and %d; seed 0 must be 1 to 2147483562 and seed 1 "
                  "1 to 2147483398 (line 8).\n", seed0, seed1);
    PrefaceLibraryStop(sentence);
}

void CheckFiniteState(const SamplerState& S, int32_t k)
{
    // Only the first non-finite value in check order is reported. An index of 0 marks a single
    // value; otherwise the index is appended, as in "mu of source 3".
    const char* what = nullptr;
    int index = 0;
    long double value = 0;
    auto check = [&](long double v, const char* name, int i) {
        if (!what && !std::isfinite(v)) {
            what = name;
            index = i;
            value = v;
        }
    };
    check(S.LogLikelihood, "the log-likelihood", 0);
    check(S.w, "w", 0);
    check(S.AlphaVariance, "the variance of log AlphaX", 0);
    for (int j = 0; j < 4; ++j) check(S.LogLinPar[j], "log-linear coefficient", j + 1);
    for (int s = 0; s < S.NumSources; ++s) {
        check(S.x[s], "x of source", s + 1);
        check(S.AlphaX[s], "AlphaX of source", s + 1);
        check(S.mu[s], "mu of source", s + 1);
    }
    // Homozygosities and allele frequencies are checked only when Csources or CNP is non-zero.
    if (S.cfg.Csources != 0 || S.cfg.CNP != 0)
        for (int s = 0; s < S.NumSources; ++s)
            for (int l = 0; l < S.NumLoci; ++l) {
                const LocusData& L = S.Sources[s].loci[l];
                check(L.Homozygosity, "the homozygosity of a locus of source", s + 1);
                for (int a = 0; a < L.NumAlleles; ++a) check(L.p[a], "an allele frequency of source", s + 1);
            }
    if (!what) return;
    char name[96];
    if (index > 0) std::snprintf(name, sizeof name, "%s %d", what, index);
    else std::snprintf(name, sizeof name, "%s", what);
    FatalStopf("the chain stopped at iteration %d: %s is %Lg, not a finite number. The settings or the "
               "data take the numerics out of range: check the factors G1 and G2 and the gamma "
               "parameters aTau and bTau; if they are moderate, please report it.\n", k, name, value);
}

namespace {

void Accumulate(SamplerState& S)
{
    // One accumulator per model, found by the model's number minus one, holding sums and sums of
    // squares of w, x and the four coefficients.
    ModelAccumulator& A = S.Accumulators[ModelNumberOf(S.CurrentModel) - 1];
    double* v = A.v;
    v[Acc::SumW] += S.w;
    v[Acc::SqW] += S.w * S.w;
    // Sources beyond MaxSources are not accumulated, so the per-source slots are never overrun.
    const int sources = S.NumSources < MaxSources ? S.NumSources : MaxSources;
    for (int s = 0; s < sources; ++s) {
        v[Acc::SumX + s] += S.x[s];
        v[Acc::SqX + s] += S.x[s] * S.x[s];
    }
    for (int j = 0; j < 4; ++j) {
        v[Acc::SumLogLin + j] += S.LogLinPar[j];
        v[Acc::SqLogLin + j] += S.LogLinPar[j] * S.LogLinPar[j];
    }
    A.SampleCount += 1;
}

}  // namespace

void DriverStartUp(SamplerState& S)
{
    // Runs first, so the ORVANTA_LITERAL choice is fixed before any state is built.
    SelectLikelihoodEngine(S);
    PrefaceBadSeeds(S.cfg.seed0, S.cfg.seed1);
    setseedall(S.cfg.seed0, S.cfg.seed1);
    for (int s = 0; s < S.NumSources; ++s)
        for (int l = 0; l < S.NumLoci; ++l) {
            LocusData& L = S.Sources[s].loci[l];
            // Each count plus one: counts 0 and 3 give Dirichlet parameters 1 and 4.
            for (int a = 0; a < L.NumAlleles; ++a) L.DirichletPar[a] = L.Count[a] + 1;
        }
    std::memset(S.Accumulators, 0, sizeof S.Accumulators);
    SetInitialState(S);
    if (S.cfg.Sampler == ImprovedSampler) ImprovedStartUp(S);
    BuildModelDesign(S);
    OpenOutputFiles(S);
}

void CheckCacheBeforeRebuild(const SamplerState& S, int32_t k)
{
    if (S.LikelihoodEngine != IncrementalLikelihoodEngine || !S.Cache.Valid) return;
    // Compares the cache with a fresh evaluation; ORVANTA_CACHE_LOG set to "1" logs the largest
    // drift at each check, and any drift above CacheDriftTolerance stops the run.
    const CacheCheck check = VerifyLikelihoodCache(S);
    const char* what = "";
    const double drift = check.Largest(&what);
    const char* log = std::getenv("ORVANTA_CACHE_LOG");
    if (log && std::strcmp(log, "1") == 0)
        std::fprintf(stderr, "iteration %d: cache drift %.3g (%s)\n", k, drift, what);
    if (drift > CacheDriftTolerance)
        FatalStopf("iteration %d: the likelihood cache has drifted from the data (%s off by %.3g, "
                   "more than %g). Please report this, with the data files and inival.dat.\n",
                   k, what, drift, CacheDriftTolerance);
}

namespace {

// How the likelihood is evaluated: every product from scratch, or from the cache.
struct LikelihoodEvaluation {
    // Function pointers, so ClassicSteps and ImprovedSteps serve both engines unchanged.
    void (*Recompute)(SamplerState&);
    void (*UpdateX)(SamplerState&, int32_t&);
    void (*UpdateP)(SamplerState&, float&);
    ProposedTotalAt At;  // the improved moves' evaluation at a proposed composition
};
constexpr LikelihoodEvaluation PlainEvaluation{RecomputeLikelihood, UpdateX, UpdateP, PlainProposedTotalAt};
constexpr LikelihoodEvaluation CachedEvaluation{RecomputeLikelihoodIncremental, UpdateXIncremental,
                                                UpdatePIncremental, CachedProposedTotalAt};

void Rebuild(SamplerState& S, int32_t k, const LikelihoodEvaluation& e)
{
    // Rebuilds only at iterations 0, 100000, 200000 and so on, so cached products drift for at
    // most 100000 iterations between rebuilds.
    if (k % 100000 != 0) return;
    // At 0 the state is new and the cache has nothing to answer for.
    if (k > 0) CheckCacheBeforeRebuild(S, k);
    e.Recompute(S);
}

void ClassicSteps(SamplerState& S, int32_t k, AcceptCounters& c, const LikelihoodEvaluation& e)
{
    Rebuild(S, k, e);
    // The variance is the reciprocal of the drawn precision.
    S.AlphaVariance = 1.0 / DrawTau(S);
    CoefficientStep(S);
    RecomputeMu(S);
    UpdateAlphaX(S, c.AcceptAlphaX);
    e.UpdateX(S, c.AcceptX);
    if (S.cfg.Generation != 0) UpdateW(S, c.AcceptW);
    e.UpdateP(S, c.AcceptP);
    if (S.cfg.RJMCMC == 1) JumpStep(S, c.AcceptJump);
}

void ImprovedSteps(SamplerState& S, int32_t k, AcceptCounters& c, const LikelihoodEvaluation& e)
{
    Rebuild(S, k, e);
    // Widths follow the acceptance during the burn-in only.
    const bool adapt = k >= 1 && k <= S.cfg.Burn_in;
    ImprovedDrawVariance(S);
    ImprovedModelAndCoefficients(S, S.cfg.RJMCMC == 1);
    ImprovedCarriedHyperMoves(S, e.At, adapt, k);
    ImprovedAlphaAndComposition(S, e.At, adapt, k);
    if (S.cfg.Generation != 0) ImprovedMatingMove(S, adapt, k);
    e.UpdateP(S, c.AcceptP);
}

// The run's moves: classic or improved, each with the plain or the cached evaluation.
struct SamplerMoves {
    void (*Steps)(SamplerState&, int32_t, AcceptCounters&, const LikelihoodEvaluation&);
    const LikelihoodEvaluation* Evaluation;
};
// Indexed [improved][plain]: MovesOf gives row 1 to the improved sampler and column 1 to the
// literal engine, so any other engine value gets the cached evaluation.
constexpr SamplerMoves MoveTable[2][2] = {
    {{ClassicSteps, &CachedEvaluation}, {ClassicSteps, &PlainEvaluation}},
    {{ImprovedSteps, &CachedEvaluation}, {ImprovedSteps, &PlainEvaluation}},
};

const SamplerMoves& MovesOf(const SamplerState& S)
{
    const int sampler = S.cfg.Sampler == ImprovedSampler ? 1 : 0;
    const int plain = S.LikelihoodEngine == LiteralLikelihoodEngine ? 1 : 0;
    return MoveTable[sampler][plain];
}

}  // namespace

void SelectLikelihoodEngine(SamplerState& S)
{
    const char* v = std::getenv("ORVANTA_LITERAL");
    // Only the exact value "1" counts; otherwise the engine already set in S is kept.
    if (v && std::strcmp(v, "1") == 0) S.LikelihoodEngine = LiteralLikelihoodEngine;
}

void DriverModelSteps(SamplerState& S, int32_t k, AcceptCounters& c)
{
    const SamplerMoves& moves = MovesOf(S);
    moves.Steps(S, k, c, *moves.Evaluation);
}

void DriverIteration(SamplerState& S, int32_t k, AcceptCounters& c)
{
    DriverModelSteps(S, k, c);
    UpdateHomozygosity(S);
    CheckFiniteState(S, k);
    // Iteration Burn_in itself is not accumulated.
    if (k > S.cfg.Burn_in) Accumulate(S);
    if (S.cfg.Sampler != ImprovedSampler) {
        OutputStep(S, k, c.AcceptX, c.AcceptW, c.AcceptP, c.AcceptAlphaX, c.AcceptJump);
        return;
    }
    const double* sum = S.Improved.RateSum;
    // The improved moves' rate sums fill every slot except 2, which takes the P acceptance count.
    const double rates[5] = {sum[0], sum[1], (double)c.AcceptP, sum[3], sum[4]};
    OutputStep(S, k, rates);
    // Written once, at the last adapting iteration, and only when the file is open.
    if (k == S.cfg.Burn_in && S.ArtFile) WriteImprovedWidths(S, S.ArtFile, k);
}
