// Cache of the incremental likelihood (the default engine): per individual the genotype
// product over all loci for each source and each pair of sources, and per locus and allele
// code the individuals carrying it, so that a move re-evaluates one locus only. Rebuilt
// from scratch with every full likelihood recomputation. Sized with the state.
#pragma once

#include <cstdint>

#include "core/Limits.h"
#include "core/Tables.h"

constexpr int PendingZeroCapacity = 256;
struct PendingZero {
    int32_t s, l, a;
};

// Per locus, one row of this many entries of the carrier starts and read codes: every
// code 0..99, the missing code included, plus the end of the last.
constexpr int CodeRow = MaxAlleles + 1;

// A code the carrier lists hold: 0..99, the missing code included.
inline bool IsAlleleCode(int c)
{
    return c >= 0 && c < MaxAlleles;
}

struct LikelihoodCache {
    int32_t Valid;            // carriers and products describe the current data and p
    int32_t Dirty;            // a move was evaluated the plain way: products need a rebuild
    int32_t NumPending;       // read frequencies that are exactly 0, listed in Pending
    int32_t PendingOverflow;  // more than the list holds: plain evaluation until a rebuild
    int32_t BadCodes;         // an allele code outside 0..99: every move the plain way
    PendingZero Pending[PendingZeroCapacity];
    int32_t Sources;          // the pair rows' stride
    // P by source first: the moves of one source read one block. The pair products of an
    // individual stay together. The moves of a source write its row only; its column is
    // written once, when they end (FreshRow), instead of a strided write per move.
    Grid<long double> P;                // SingleSourceProb(i, s) as P[s][i]
    Grid<long double> PP;               // PairSourceProb(i, s, t) as PP[i * Sources + s][t], symmetric
    int32_t FreshRow;                   // F1: the source whose column waits for its row (-1: none)
    Grid<int32_t> CarrierStart;         // [l][code], into Carrier
    Block<int32_t> Carrier;             // individuals in rising order, per locus and code
    Grid<uint8_t> Readable;             // [l][code]: code carried beside a non-missing allele
    Grid<uint8_t> Genotype;             // [l][2 i + k]: the allele codes, by locus
    // the prior of p per source and locus: the constant part and each allele's term
    Grid<double> DirConst;              // [s][l]
    Block<double> DirTerm;              // laid out like the frequencies
    // scratch of one allele-frequency move, one slot per re-evaluated individual
    Block<int32_t> Evaluated;
    Block<int16_t> EvaluatedSlot;  // F1: its genotype's ratios slot (-1 beside a missing allele); F0: its class
    Block<double> MoveRatio;       // its likelihood ratio new/old, in double
    Block<long double> ProposedArg;  // what LogL is the log of (scratch of whole sweeps)
    // Formed for the moved source before its moves and kept on each commit, so that a
    // move's likelihood ratios are sums in double: what each individual's likelihood
    // owes to the moved source alone (Share), to its pair with each other source t
    // (PairShare, F1; 0 at the moved source) and to nothing of it (Rest), as fractions.
    Block<double> Share;
    Grid<double> PairShare;  // [i][t]
    Block<double> Rest;
    // F1: the sum over t != s of PP[s][t] x_t, in rising t, for the moved source: each
    // commit's new sum is the next move's old one, to the bit.
    Block<long double> PairSum;
    // factor ratios of the move per carried genotype (moved allele, other allele), F1
    uint32_t Stamp;
    uint32_t RatioStamp[2 * MaxAlleles];
    long double SingleRatio[2 * MaxAlleles];
    Grid<long double> PairRatio;  // [slot][t]
    double SingleRatioDouble[2 * MaxAlleles];
    Grid<double> PairRatioDouble;  // [slot][t], 0 at the moved source
    // F0: the ratio of each class of carried genotype (GenotypeClass), and in double
    long double ClassRatio[10];
    double ClassRatioDouble[10];
};

// The genotypes of locus l as (first, second) code pairs by individual.
inline const uint8_t (*GenotypeRow(const LikelihoodCache& C, int l))[2]
{
    return reinterpret_cast<const uint8_t(*)[2]>(C.Genotype[(std::size_t)l]);
}
inline uint8_t (*GenotypeRow(LikelihoodCache& C, int l))[2]
{
    return reinterpret_cast<uint8_t(*)[2]>(C.Genotype[(std::size_t)l]);
}

// The pair products of individual i with source s, by the other source.
inline long double* PairRow(LikelihoodCache& C, int i, int s)
{
    return C.PP[(std::size_t)i * (std::size_t)C.Sources + (std::size_t)s];
}
inline const long double* PairRow(const LikelihoodCache& C, int i, int s)
{
    return C.PP[(std::size_t)i * (std::size_t)C.Sources + (std::size_t)s];
}
// PairSourceProb(i, s, t) as the cache holds it now, its column waiting or not.
inline long double PairProduct(const LikelihoodCache& C, int i, int s, int t)
{
    return t == C.FreshRow ? PairRow(C, i, t)[s] : PairRow(C, i, s)[t];
}
