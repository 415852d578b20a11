// The incremental likelihood: the same chain as the plain updates of model.h, with the
// genotype products cached per individual so that a move costs the same whatever the
// number of loci. The plain functions stay the reference; the driver's move table
// picks one by S.LikelihoodEngine.
//
// Zero frequencies: the plain products replace a read frequency that is exactly 0 by 1e-6
// in the state. A full recomputation makes every read frequency non-zero, and a move can
// only bring such a zero back through a proposal of exactly 0; that move, and every move
// while such a zero is left in the state, is evaluated the plain way, with the plain
// functions, so the state changes exactly as in the reference. The products are rebuilt
// before the next cached move.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/SamplerState.h"
#include "model/LikelihoodTerms.h"

// Drop-in replacements of RecomputeLikelihood, UpdateX and UpdateP.
void RecomputeLikelihoodIncremental(SamplerState& S);
void UpdateXIncremental(SamplerState& S, int32_t& AcceptX);
void UpdatePIncremental(SamplerState& S, float& AcceptP);

// --- a check of the cache against the data, changing nothing
// The largest relative difference between what the cache holds and the same value formed
// from scratch, per kind; counts where exact agreement is due.
struct CacheCheck {
    bool Products;      // the products were in use and were checked (else lists and records only)
    double Single;      // products of one source
    double Pair;        // products of two sources (F1)
    double PairSum;     // each source's pair sum, sum over t of product(s, t) x[t] (F1)
    double L0, L1, L2;  // the records' terms
    double LogL;        // the records' logs (with logs)
    double Total;       // LogLikelihood against the sum of the logs
    double Prior;       // the prior terms of p
    double Shares;      // the prepared source's shares, absolute (they are fractions of 1)
    int64_t CarrierErrors;   // carrier lists, read codes and genotype copies that differ
    int64_t ZeroListErrors;  // read zeros missing from the list, listed entries not zero
    // The largest of the differences, and its name.
    double Largest(const char** name = nullptr) const;
};
// logs: the records' logs are formed (false in the middle of a sweep of allele moves).
// sharesOf: the source the shares are prepared for, or -1.
CacheCheck VerifyLikelihoodCache(const SamplerState& S, int sharesOf = -1, bool logs = true);
// Above this a rebuild finds the cache drifted beyond rounding: the driver stops.
constexpr double CacheDriftTolerance = 1e-6;

// Called after each allele-frequency move with the source whose shares are prepared (-1:
// none) and whether the records' logs are formed: tests check the cache move by move.
// Null in runs.
using AlleleMoveHook = void (*)(const SamplerState& S, int prepared, bool logs);
extern AlleleMoveHook AfterAlleleMove;

// --- the cache itself (tests and the updates)
// Data or frequencies changed outside the updates: the next move rebuilds the cache.
void InvalidateLikelihoodCache(SamplerState& S);
// Carriers, read codes, the zero list and the products from the state as it is: no
// frequency is replaced and the records are not touched.
void BuildLikelihoodCache(SamplerState& S);
// Products only, from the current frequencies.
void BuildGenotypeProducts(SamplerState& S);
// One product as the cache holds it: SingleSourceProb (s > t: PairSourceProb) of the current
// frequencies, a frequency read as it is.
long double GenotypeProduct(const SamplerState& S, int i, int s);
long double PairGenotypeProduct(const SamplerState& S, int i, int s, int t);
// The prior terms of every source and locus, from the current frequencies.
void BuildPriorTerms(SamplerState& S);
// Each record's LogL from its terms, and LogLikelihood as their sum in the plain order.
void SyncRecordLogs(SamplerState& S);
// Share, Rest and (F1) PairShare of individual i for source s, from its record and
// products; PrepareMovesOfSource, of every individual.
void SetShares(SamplerState& S, int s, int i);
// The same, formed into the arguments (pairShare: F1 only), the state unchanged.
void FormShares(const SamplerState& S, int s, int i, double& share, double& rest, double* pairShare);
// Also, F1: the waiting column written and PairSum formed for s.
void PrepareMovesOfSource(SamplerState& S, int s);
// F1: the column of the source whose moves wrote its row only, from that row.
void WritePairColumn(SamplerState& S);
// F1: sum over t != s of PP[s][t] x_t in rising t, as the moves form it.
long double PairSumOf(const SamplerState& S, int s, int i);
// Products and prior terms; clears Dirty.
void RefreshCachedProducts(SamplerState& S);
// True when the next move can use the products; rebuilds them first when they are stale.
bool CacheReady(SamplerState& S);
// After a plain evaluation: forget the listed zeros that are gone, add a new zero at
// (s, l, a) for each code given (a < 0: none), and mark the products stale.
void AfterPlainEvaluation(SamplerState& S, int s, int l, int a1, int a2);

// The L0, L1 and L2 terms (L1 and L2 in F1 only, else 0) of individual i at composition x,
// from the cached products, as a full rebuild forms them.
void CachedTermsAt(const SamplerState& S, const double* x, int i, IndividualLikelihood& r);
// Each proposed record's LogL from Cache.ProposedArg; returns their total.
long double ProposedLogsFromArguments(SamplerState& S);

// The L2 term of individual i at composition x, from the cached pair products.
long double CachedL2Term(const SamplerState& S, const double* x, int i);

// DirichletLogDensity(p, DirichletPar, NumAlleles) of source s at locus l, to the bit,
// from the cached terms.
double CachedDirichletLogDensity(const SamplerState& S, int s, int l);
// One allele's term of DirichletLogDensity, the same expression.
inline double PriorTerm(double a, double p)
{
    return (a - 1.0) * std::log(p);
}

// log of an extended-precision value, as accurate as std::log(long double) up to a few
// units in the last place and several times faster.
// By reference: a value in memory is read there, not stored again first (reading the
// bits of a value just stored waits for the store).
inline long double ExtendedLog(const long double& v)
{
    // x87 extended layout: 64-bit mantissa with explicit leading bit, then sign and a
    // 15-bit biased exponent.
    uint64_t mant;
    uint16_t se;
    std::memcpy(&mant, &v, sizeof mant);
    std::memcpy(&se, reinterpret_cast<const unsigned char*>(&v) + 8, sizeof se);
    const int biased = se & 0x7fff;
    // Zero, subnormal, negative, infinite, not a number: the library's answer.
    if ((se & 0x8000) || biased == 0 || biased == 0x7fff || !(mant >> 63)) return std::log(v);
    // v = m 2^e with m in [sqrt(1/2), sqrt(2)): log v = e log 2 + log m, log m in double
    // from m's first 53 bits plus the first-order term of the other 11. The error stays
    // within a few units of the last place of long double's own log, at a fraction of
    // its cost.
    int e = biased - 16383;
    double scale = 0x1p-63;  // m = mant 2^-63 in [1, 2), or half of it above sqrt(2)
    if (mant > 0xB504F333F9DE6484ull) {
        scale = 0x1p-64;
        ++e;
    }
    const double head = (double)(int64_t)((mant & ~(uint64_t)0x7ff) >> 1) * (2.0 * scale);
    const double tail = (double)(int64_t)(mant & 0x7ff) * scale;
    // log 2 in two parts: the first has trailing zeros, so that e times it is exact.
    const double ed = (double)e;
    const double low = ed * 1.90821492927058770002e-10 + (std::log(head) + tail / head);
    return (long double)(ed * 6.93147180369123816490e-01) + (long double)low;
}

// IndividualLogL with ExtendedLog.
inline long double CachedLogL(bool f1, long double L0, long double L1, long double L2, double w)
{
    return ExtendedLog(LogLArgument(f1, L0, L1, L2, w));
}
