// The incremental likelihood's cache: carriers of each allele, the genotype products per
// source and pair of sources, the list of read frequencies that are exactly 0, the full
// recomputation and the engine switch.
#include "model/IncrementalLikelihood.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "model/model.h"

namespace {

// Per locus, the individuals carrying each code (a homozygote once), in rising order,
// and which codes the products read (both alleles present).
void BuildCarriers(SamplerState& S)
{
    LikelihoodCache& C = S.Cache;
    C.BadCodes = 0;
    // Sized on the first build; the data do not change after it.
    std::size_t total = 0;
    for (int i = 0; i < S.NumMixture; ++i) {
        const AlleleCode* A1 = S.Mixture[i].Allele1;
        const AlleleCode* A2 = S.Mixture[i].Allele2;
        for (int l = 0; l < S.NumLoci; ++l) total += (std::size_t)IsAlleleCode(A1[l]) + (IsAlleleCode(A2[l]) && A2[l] != A1[l]);
    }
    if (C.Carrier.size() != total) C.Carrier.Resize(total);
    int32_t pos = 0;
    for (int l = 0; l < S.NumLoci; ++l) {
        uint8_t(*geno)[2] = GenotypeRow(C, l);
        int32_t count[MaxAlleles] = {};
        uint8_t* readable = C.Readable[l];
        std::memset(readable, 0, MaxAlleles);
        for (int i = 0; i < S.NumMixture; ++i) {
            const int a = S.Mixture[i].Allele1[l], b = S.Mixture[i].Allele2[l];
            if (!IsAlleleCode(a) || !IsAlleleCode(b)) C.BadCodes = 1;
            geno[i][0] = (uint8_t)a;
            geno[i][1] = (uint8_t)b;
            if (IsAlleleCode(a)) ++count[a];
            if (IsAlleleCode(b) && b != a) ++count[b];
            if (IsAlleleCode(a) && IsAlleleCode(b) && a != MissingAllele && b != MissingAllele)
                readable[a] = readable[b] = 1;
        }
        int32_t* start = C.CarrierStart[l];
        int32_t cursor[MaxAlleles];
        start[0] = pos;
        for (int c = 0; c < MaxAlleles; ++c) {
            cursor[c] = start[c];
            start[c + 1] = start[c] + count[c];
        }
        pos = start[MaxAlleles];
        for (int i = 0; i < S.NumMixture; ++i) {
            const int a = S.Mixture[i].Allele1[l], b = S.Mixture[i].Allele2[l];
            if (IsAlleleCode(a)) C.Carrier[cursor[a]++] = i;
            if (IsAlleleCode(b) && b != a) C.Carrier[cursor[b]++] = i;
        }
    }
}

void ScanPendingZeros(SamplerState& S)
{
    LikelihoodCache& C = S.Cache;
    C.NumPending = 0;
    C.PendingOverflow = 0;
    for (int s = 0; s < S.NumSources; ++s)
        for (int l = 0; l < S.NumLoci; ++l) {
            const double* p = S.Sources[s].loci[l].p;
            for (int a = 0; a < MaxAlleles; ++a) {
                if (!C.Readable[l][a] || p[a] != 0.0) continue;
                if (C.NumPending == PendingZeroCapacity) {
                    C.PendingOverflow = 1;
                    return;
                }
                C.Pending[C.NumPending++] = PendingZero{s, l, a};
            }
        }
}

}  // namespace

void BuildGenotypeProducts(SamplerState& S)
{
    LikelihoodCache& C = S.Cache;
    const int n = S.NumSources;
    const bool f1 = S.cfg.Generation != 0;
    C.FreshRow = -1;
    // The same loops and the same expressions as SingleSourceProb and PairSourceProb, so
    // a rebuild gives their values exactly.
    for (int i = 0; i < S.NumMixture; ++i) {
        for (int s = 0; s < n; ++s) C.P[s][i] = GenotypeProduct(S, i, s);
        if (!f1) continue;
        for (int s = 0; s < n; ++s)
            for (int t = 0; t < s; ++t) {
                const long double prob = PairGenotypeProduct(S, i, s, t);
                // The pair factor is symmetric in the two sources, to the bit.
                PairRow(C, i, s)[t] = prob;
                PairRow(C, i, t)[s] = prob;
            }
    }
}

namespace {

// The product over the loci where individual i has both alleles of factor(l, a, b), in
// rising l.
template <class Factor>
long double ProductOverLoci(const SamplerState& S, int i, Factor factor)
{
    const AlleleCode* A1 = S.Mixture[i].Allele1;
    const AlleleCode* A2 = S.Mixture[i].Allele2;
    long double prob = 1.0L;
    for (int l = 0; l < S.NumLoci; ++l) {
        const int a = A1[l], b = A2[l];
        if (a == MissingAllele || b == MissingAllele) continue;
        prob *= factor(l, a, b);
    }
    return prob;
}

}  // namespace

long double GenotypeProduct(const SamplerState& S, int i, int s)
{
    return ProductOverLoci(S, i, [&](int l, int a, int b) { return GenotypeFactor(S.Sources[s].loci[l].p, a, b); });
}

long double PairGenotypeProduct(const SamplerState& S, int i, int s, int t)
{
    return ProductOverLoci(S, i, [&](int l, int a, int b) {
        return PairGenotypeFactor(S.Sources[s].loci[l].p, S.Sources[t].loci[l].p, a, b);
    });
}

void BuildPriorTerms(SamplerState& S)
{
    LikelihoodCache& C = S.Cache;
    for (int s = 0; s < S.NumSources; ++s)
        for (int l = 0; l < S.NumLoci; ++l) {
            const LocusData& L = S.Sources[s].loci[l];
            const double* a = L.DirichletPar;
            // The constant part exactly as DirichletLogDensity accumulates it.
            float A = 0.0f, Slg = 0.0f;
            for (int k = 0; k < L.NumAlleles; ++k) {
                A = (float)((double)A + a[k]);
                Slg = (float)((double)Slg + log_gamma((float)a[k]));
            }
            C.DirConst[s][l] = log_gamma(A) - (double)Slg;
            double* term = C.DirTerm + S.Sources.Offset(s, l);
            for (int k = 0; k < L.NumAlleles; ++k) term[k] = PriorTerm(a[k], L.p[k]);
        }
}

double CachedDirichletLogDensity(const SamplerState& S, int s, int l)
{
    const double* term = S.Cache.DirTerm.data() + S.Sources.Offset(s, l);
    double sum = 0.0;
    for (int k = 0; k < S.Sources[s].loci[l].NumAlleles; ++k) sum += term[k];
    return S.Cache.DirConst[s][l] + sum;
}

void FormShares(const SamplerState& S, int s, int i, double& share, double& restShare, double* pairShare)
{
    const LikelihoodCache& C = S.Cache;
    const IndividualLikelihood& r = S.Lik[i];
    const double xs = S.x[s];
    const long double P = C.P[s][i];
    if (S.cfg.Generation == 0) {
        const long double part = xs * P;
        const long double inverse = 1.0L / r.L0;
        share = (double)(part * inverse);
        // Formed apart, not as 1 - share: where s makes nearly all of L0 the rest would
        // cancel.
        restShare = (double)((r.L0 - part) * inverse);
        return;
    }
    const double w = S.w;
    const long double arg = LogLArgument(true, r.L0, r.L1, r.L2, w);
    const long double inverse = 1.0L / arg;
    // s's own terms of L1 and L0, and of L2 its pairs with each other source.
    const long double single = ((1.0 - w) * (xs * xs)) * P + (w * xs) * P;
    long double rest = arg - single;
    share = (double)(single * inverse);
    const long double* PP = PairRow(C, i, s);
    for (int t = 0; t < S.NumSources; ++t) {
        if (t == s) {
            pairShare[t] = 0.0;
            continue;
        }
        const long double pair = (2.0 * xs * (1.0 - w) * S.x[t]) * PP[t];
        pairShare[t] = (double)(pair * inverse);
        rest -= pair;
    }
    restShare = (double)(rest * inverse);
}

void SetShares(SamplerState& S, int s, int i)
{
    LikelihoodCache& C = S.Cache;
    FormShares(S, s, i, C.Share[i], C.Rest[i], S.cfg.Generation == 0 ? nullptr : C.PairShare[i]);
}

void WritePairColumn(SamplerState& S)
{
    LikelihoodCache& C = S.Cache;
    const int s = C.FreshRow;
    if (s < 0) return;
    const std::size_t row = C.PP.Stride();
    for (int i = 0; i < S.NumMixture; ++i) {
        const long double* PP = PairRow(C, i, s);
        long double* column = PairRow(C, i, 0) + s;
        for (int t = 0; t < S.NumSources; ++t)
            if (t != s) column[(std::size_t)t * row] = PP[t];
    }
    C.FreshRow = -1;
}

long double PairSumOf(const SamplerState& S, int s, int i)
{
    const long double* PP = PairRow(S.Cache, i, s);
    long double sum = 0.0L;
    for (int t = 0; t < S.NumSources; ++t)
        if (t != s) sum += PP[t] * S.x[t];
    return sum;
}

void PrepareMovesOfSource(SamplerState& S, int s)
{
    const bool f1 = S.cfg.Generation != 0;
    if (f1) WritePairColumn(S);
    for (int i = 0; i < S.NumMixture; ++i) {
        SetShares(S, s, i);
        if (f1) S.Cache.PairSum[i] = PairSumOf(S, s, i);
    }
}

void SyncRecordLogs(SamplerState& S)
{
    const bool f1 = S.cfg.Generation != 0;
    long double* arg = S.Cache.ProposedArg;
    for (int i = 0; i < S.NumMixture; ++i) {
        const IndividualLikelihood& r = S.Lik[i];
        arg[i] = LogLArgument(f1, r.L0, r.L1, r.L2, S.w);
    }
    // The logs in a second pass: reading a value's bits just after it was formed would
    // wait for the store of each.
    long double total = 0.0L;
    for (int i = 0; i < S.NumMixture; ++i) {
        S.Lik[i].LogL = ExtendedLog(arg[i]);
        total += S.Lik[i].LogL;
    }
    S.LogLikelihood = total;
}

void RefreshCachedProducts(SamplerState& S)
{
    // Sized for F0 and run as F1 (tests switch the generation after reading): once, here.
    if (S.cfg.Generation != 0 && S.Cache.PP.Rows() < (std::size_t)S.NumMixture * (std::size_t)S.Cache.Sources) {
        const std::size_t m = S.Lik.size(), n = (std::size_t)S.Cache.Sources;
        S.Cache.PP.Resize(m * n, n);
        S.Cache.PairShare.Resize(m, n);
        S.Cache.PairSum.Resize(m);
    }
    BuildGenotypeProducts(S);
    BuildPriorTerms(S);
    S.Cache.Dirty = 0;
}

void BuildLikelihoodCache(SamplerState& S)
{
    LikelihoodCache& C = S.Cache;
    BuildCarriers(S);
    if (C.BadCodes) {
        // No frequency exists for such a code: left to the plain evaluation.
        C.PendingOverflow = 1;
        C.Dirty = 1;
        C.Valid = 1;
        return;
    }
    ScanPendingZeros(S);
    // With a zero left in the state the products are not used until it is gone.
    if (C.NumPending == 0 && !C.PendingOverflow) {
        RefreshCachedProducts(S);
    } else {
        C.Dirty = 1;
    }
    C.Valid = 1;
}

void InvalidateLikelihoodCache(SamplerState& S)
{
    S.Cache.Valid = 0;
}

bool CacheReady(SamplerState& S)
{
    LikelihoodCache& C = S.Cache;
    if (!C.Valid) BuildLikelihoodCache(S);
    if (C.NumPending > 0 || C.PendingOverflow) return false;
    if (C.Dirty) RefreshCachedProducts(S);
    return true;
}

void AfterPlainEvaluation(SamplerState& S, int s, int l, int a1, int a2)
{
    LikelihoodCache& C = S.Cache;
    C.Dirty = 1;
    if (C.PendingOverflow) return;
    int kept = 0;
    for (int k = 0; k < C.NumPending; ++k) {
        const PendingZero z = C.Pending[k];
        if (S.Sources[z.s].loci[z.l].p[z.a] == 0.0) C.Pending[kept++] = z;
    }
    C.NumPending = kept;
    for (const int a : {a1, a2}) {
        if (a < 0 || !C.Readable[l][a] || S.Sources[s].loci[l].p[a] != 0.0) continue;
        bool listed = false;
        for (int k = 0; k < C.NumPending; ++k)
            if (C.Pending[k].s == s && C.Pending[k].l == l && C.Pending[k].a == a) listed = true;
        if (listed) continue;
        if (C.NumPending == PendingZeroCapacity) {
            C.PendingOverflow = 1;
            return;
        }
        C.Pending[C.NumPending++] = PendingZero{s, l, a};
    }
}

long double CachedL2Term(const SamplerState& S, const double* x, int i)
{
    long double sum = 0.0L;
    for (int s = 0; s < S.NumSources; ++s) {
        const long double* PP = PairRow(S.Cache, i, s);
        long double inner = 0.0L;
        for (int t = 0; t < s; ++t) inner += PP[t] * x[t];
        sum += x[s] * inner;
    }
    return 2.0L * sum;
}

void RecomputeLikelihoodIncremental(SamplerState& S)
{
    LikelihoodCache& C = S.Cache;
    BuildCarriers(S);
    if (C.BadCodes) {
        RecomputeLikelihood(S);
        C.PendingOverflow = 1;
        C.Dirty = 1;
        C.Valid = 1;
        return;
    }
    // The plain recomputation replaces every read zero before it reads it: all at once
    // here, then no zero is left to list.
    for (int l = 0; l < S.NumLoci; ++l)
        for (int a = 0; a < MaxAlleles; ++a) {
            if (!C.Readable[l][a]) continue;
            for (int s = 0; s < S.NumSources; ++s) {
                double* p = S.Sources[s].loci[l].p;
                if (p[a] == 0.0) p[a] = 1e-6;
            }
        }
    C.NumPending = 0;
    C.PendingOverflow = 0;
    RefreshCachedProducts(S);
    C.Valid = 1;

    // The records as RecomputeLikelihood forms them, from the same products.
    S.LogLikelihood = 0.0L;
    for (int i = 0; i < S.NumMixture; ++i) {
        IndividualLikelihood& r = S.Lik[i];
        CachedTermsAt(S, S.x, i, r);
        r.LogL = IndividualLogL(S, r.L0, r.L1, r.L2, S.w);
        S.LogLikelihood += r.LogL;
    }
}

void CachedTermsAt(const SamplerState& S, const double* x, int i, IndividualLikelihood& r)
{
    const int n = S.NumSources;
    const LikelihoodCache& C = S.Cache;
    long double L0 = 0.0L;
    for (int s = 0; s < n; ++s) L0 += C.P[s][i] * x[s];
    long double L1 = 0.0L, L2 = 0.0L;
    if (S.cfg.Generation != 0) {
        for (int s = 0; s < n; ++s) L1 += C.P[s][i] * (x[s] * x[s]);
        L2 = CachedL2Term(S, x, i);
    }
    r.L0 = L0;
    r.L1 = L1;
    r.L2 = L2;
}

long double ProposedLogsFromArguments(SamplerState& S)
{
    // A second pass: reading a value's bits just after it was formed would wait for the
    // store of each.
    long double total = 0.0L;
    for (int i = 0; i < S.NumMixture; ++i) {
        S.ProposedLik[i].LogL = ExtendedLog(S.Cache.ProposedArg[i]);
        total += S.ProposedLik[i].LogL;
    }
    return total;
}
