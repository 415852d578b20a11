// The engine's single state record: inputs, parameters, likelihood cache, run settings,
// files and summaries. The executable owns one static instance; tests build their own on
// the heap. Its data-sized parts (sources, mixture, records, cache) are sized once after
// reading, to what the data need; the rest is fixed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstddef>
#include <vector>

#include "core/Limits.h"
#include "core/Tables.h"
#include "model/ImprovedState.h"
#include "model/LikelihoodCache.h"

struct RunConfiguration {
    int32_t sample_size;
    int32_t interval;
    int32_t Burn_in;
    float epsilon_w;
    float epsilon_x;
    float epsilon_p;
    double sigmap;
    double alphax;
    double aTau;
    double bTau;
    int32_t seed0;
    int32_t seed1;
    int32_t RJMCMC;
    int32_t model;  // held as a ModelCode (8 -> 14, 9 -> 15 on reading)
    char OutputPrefix[NameSize];
    int32_t Generation;
    char SourceFileName[NameSize];
    char MixtureFileName[NameSize];
    int32_t CNP;
    int32_t Csources;
    int32_t Sampler;  // ClassicSampler unless the optional last pair chooses ImprovedSampler
};

// Genotype probabilities fall far below the double range: 80-bit extended precision.
struct IndividualLikelihood {
    long double L0;
    long double L1;
    long double L2;
    long double LogL;
};

// Element layout of ModelAccumulator::v.
// Four groups (sums, squares, means, variances) of the shares, w and the coefficients.
namespace Acc {
constexpr int Group = MaxSources + 5;
constexpr int SumX = 0;
constexpr int SumW = MaxSources;
constexpr int SumLogLin = MaxSources + 1;
constexpr int SqX = Group;
constexpr int SqW = SqX + MaxSources;
constexpr int SqLogLin = SqW + 1;
constexpr int MeanX = 2 * Group;
constexpr int MeanW = MeanX + MaxSources;
constexpr int MeanLogLin = MeanW + 1;
constexpr int VarX = 3 * Group;
constexpr int VarW = VarX + MaxSources;
constexpr int VarLogLin = VarW + 1;
}  // namespace Acc

struct ModelAccumulator {
    double v[4 * Acc::Group];
    int32_t SampleCount;
};

// Design products of one multi-coefficient model, computed once at start-up.
struct ModelDesignRecord {
    int32_t code;
    double XtX[4][4];
    double Xt[4][ParamSlots];
};

// Which likelihood engine the driver runs.
constexpr int32_t IncrementalLikelihoodEngine = 0;  // cached products (default)
constexpr int32_t LiteralLikelihoodEngine = 1;      // every product from scratch (reference)

struct SamplerState {
    // --- run configuration and the values derived from it
    RunConfiguration cfg;
    int32_t TotalIterations;
    int32_t ArtInterval;

    // --- data
    int32_t NumSources;
    int32_t NumLoci;
    int32_t NumMixture;
    SourceTable Sources;
    MixtureTable Mixture;

    // --- parameters
    int32_t CurrentModel;  // a ModelCode
    double x[ParamSlots];
    double mu[ParamSlots];
    double AlphaVariance;
    double AlphaX[ParamSlots];
    double w;
    double LogLinPar[4];  // constant, G1, G2, interaction
    ImprovedState Improved;  // the improved sampler's own view of x, AlphaX and w

    // --- likelihood cache
    long double LogLikelihood;
    Block<IndividualLikelihood> Lik;

    // --- model designs
    ModelDesignRecord ModelDesign[6];

    // --- output file names and open files
    char UpFileName[NameSize];
    char ArtFileName[NameSize];
    char NpFileName[NameSize];
    FILE* UpFile;
    FILE* ArtFile;
    FILE* NpFile;
    FILE* SourceOutFile[MaxSources];

    // --- summaries
    ModelAccumulator Accumulators[9];  // indexed by ModelNumber - 1

    // --- counters, run-long
    float PAcceptCount[ParamSlots];       // accepted allele moves at the fourth locus, per source
    float AlphaXAcceptCount[ParamSlots];  // accepted AlphaX moves, per source
    int64_t PlainMoves;     // moves the cached engine evaluated the plain way (for tests and benches)
    int64_t ExtremeRatios;  // carriers' ratios beyond double's safe range, taken exactly

    // --- scratch
    float ScratchUniform;
    double SavedP[MaxAlleles];
    double ProposedX[ParamSlots];
    Block<IndividualLikelihood> ProposedLik;
    Block<double> ProposedLogL;

    // --- likelihood engine
    int32_t LikelihoodEngine;  // IncrementalLikelihoodEngine or LiteralLikelihoodEngine
    LikelihoodCache Cache;

    // Heap records come zeroed from calloc, as the static one is zeroed.
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;
};

// States built by hand: lays out this many sources, loci and mixture individuals, locus l
// width[l] wide (without width: MaxAlleles, every code), with the cache and records, and
// sets the three counts.
void SizeState(SamplerState& S, int sources, int loci, int mixture,
               const std::vector<int32_t>* width = nullptr);
// The cache, records and scratch for the data as laid out in Sources and Mixture; pair
// products only where pairs is set (F1).
void SizeWorkspace(SamplerState& S, bool pairs);
// What SizeWorkspace allocates, plus the carrier lists at their largest.
std::size_t WorkspaceBytes(int sources, int loci, int mixture, bool pairs);
