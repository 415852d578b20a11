// The chain's start-up and one iteration, in their fixed order.
#pragma once

#include <cstdint>

#include "core/SamplerState.h"

// Run-long acceptance counters, never reset.
struct AcceptCounters {
    int32_t AcceptX;
    int32_t AcceptW;
    float AcceptP;
    float AcceptAlphaX;
    int32_t AcceptJump;
};

void DriverStartUp(SamplerState& S);
// ORVANTA_LITERAL=1 in the environment selects the plain evaluation of the likelihood.
void SelectLikelihoodEngine(SamplerState& S);
// The model's updates of iteration k, in their order (the first part of DriverIteration).
void DriverModelSteps(SamplerState& S, int32_t k, AcceptCounters& c);
void DriverIteration(SamplerState& S, int32_t k, AcceptCounters& c);

// Steps of the iteration that tests drive on their own.
void CoefficientStep(SamplerState& S);                  // Gibbs draw for CurrentModel
void JumpStep(SamplerState& S, int32_t& AcceptJump);    // model proposal and jump
void UpdateHomozygosity(SamplerState& S);

// Stops, naming the quantity, when a parameter or the log-likelihood is not finite: nothing
// non-finite is ever written or run on.
void CheckFiniteState(const SamplerState& S, int32_t k);
// Before the rebuild of iteration k: stops, with a plea to report it, when the cache has
// drifted from the data beyond rounding. ORVANTA_CACHE_LOG=1 writes the drift to stderr.
void CheckCacheBeforeRebuild(const SamplerState& S, int32_t k);
// Before the generator is seeded: names the setting when it will refuse the seeds.
void PrefaceBadSeeds(int32_t seed0, int32_t seed1);
