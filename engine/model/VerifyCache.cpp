// Everything the incremental cache holds, formed again from the data and the parameters and
// compared, without touching the state.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "model/IncrementalLikelihood.h"
#include "model/LikelihoodTerms.h"
#include "model/model.h"

namespace {

// Difference of have from want relative to |want|, but never to less than floor. Equal values give
// 0. A zero scale or a NaN quotient gives HUGE_VAL. Example: want 1e-9 and have 2e-9 give 1 with
// floor 0, but 1e-9 with floor 1.
double Rel(long double have, long double want, long double floor = 0.0L)
{
    if (have == want) return 0.0;
    const long double scale = std::max(std::fabs(want), floor);
    if (scale == 0.0L) return HUGE_VAL;
    const long double d = std::fabs(have - want) / scale;
    return std::isnan(d) ? HUGE_VAL : (double)d;
}

void Worst(double& at, double d)
{
    // A NaN is stored as HUGE_VAL, so it outranks every finite difference and later `d > at` tests
    // still compare against a number.
    if (d > at || std::isnan(d)) at = std::isnan(d) ? HUGE_VAL : d;
}

// Carrier lists, read codes and the genotypes by locus, as the build forms them.
int64_t CheckCarriers(const SamplerState& S)
{
    const LikelihoodCache& C = S.Cache;
    int64_t errors = 0;
    for (int l = 0; l < S.NumLoci; ++l) {
        // The cached genotype row must equal each individual's two alleles. read marks the codes
        // seen in individuals whose alleles are both present, to be compared with Readable.
        const uint8_t(*geno)[2] = GenotypeRow(C, l);
        const int32_t* start = C.CarrierStart[(std::size_t)l];
        const uint8_t* readable = C.Readable[(std::size_t)l];
        uint8_t read[MaxAlleles] = {};
        for (int i = 0; i < S.NumMixture; ++i) {
            const int a = S.Mixture[i].Allele1[l], b = S.Mixture[i].Allele2[l];
            errors += geno[i][0] != a || geno[i][1] != b;
            if (a != MissingAllele && b != MissingAllele) read[a] = read[b] = 1;
        }
        // Each code's list in one pass: the next carrier met is the next one listed.
        int32_t seen[MaxAlleles] = {};
        // Code c's list is Carrier[start[c], start[c+1]). The check reads its seen[c]-th entry,
        // which must be individual i; an index past the list or outside Carrier counts as an error
        // instead of being read. seen[c] still advances, so the length check below stays exact.
        auto next = [&](int c, int i) {
            const int32_t at = start[c] + seen[c]++;
            if (at >= start[c + 1] || at < 0 || (std::size_t)at >= C.Carrier.size() || C.Carrier[(std::size_t)at] != i)
                ++errors;
        };
        for (int i = 0; i < S.NumMixture; ++i) {
            const int a = S.Mixture[i].Allele1[l], b = S.Mixture[i].Allele2[l];
            if (IsAlleleCode(a)) next(a, i);
            // A homozygote is listed once under its code, so b is skipped when it equals a.
            if (IsAlleleCode(b) && b != a) next(b, i);
        }
        for (int c = 0; c < MaxAlleles; ++c) {
            errors += readable[c] != read[c];
            // seen[c] must equal the list's length, which catches cached entries that no carrier
            // consumed.
            errors += seen[c] != start[c + 1] - start[c];
        }
    }
    return errors;
}

// Read frequencies that are exactly 0 against the list of them.
int64_t CheckZeroList(const SamplerState& S)
{
    const LikelihoodCache& C = S.Cache;
    if (C.PendingOverflow) return 0;  // the list is abandoned until the next build
    int64_t errors = 0;
    // Every listed zero must still be exactly 0. The converse follows: every exact 0 at a readable
    // code must be listed somewhere, while unreadable codes may stay 0 without a listing.
    for (int k = 0; k < C.NumPending; ++k) {
        const PendingZero z = C.Pending[k];
        errors += S.Sources[z.s].loci[z.l].p[z.a] != 0.0;
    }
    for (int s = 0; s < S.NumSources; ++s)
        for (int l = 0; l < S.NumLoci; ++l) {
            const uint8_t* readable = C.Readable[(std::size_t)l];
            const double* p = S.Sources[s].loci[l].p;
            // a also stops at MaxAlleles, the size of the Readable row.
            for (int a = 0; a < S.Sources.Width(l) && a < MaxAlleles; ++a) {
                if (!readable[a] || p[a] != 0.0) continue;
                bool listed = false;
                for (int k = 0; k < C.NumPending; ++k)
                    listed |= C.Pending[k].s == s && C.Pending[k].l == l && C.Pending[k].a == a;
                errors += !listed;
            }
        }
    return errors;
}

}  // namespace

// Returns the largest entry and writes its name when name is not null. Nonzero error counts enter
// as HUGE_VAL, so they outrank any numeric difference. When all entries are 0 the result is 0 and
// the name is "nothing". With the strict `>`, the first of equal maxima wins.
double CacheCheck::Largest(const char** name) const
{
    const struct {
        double v;
        const char* n;
    } all[] = {{Single, "single-source products"}, {Pair, "pair products"}, {PairSum, "pair sums"},
               {L0, "L0 terms"}, {L1, "L1 terms"}, {L2, "L2 terms"}, {LogL, "record logs"},
               {Total, "the total log-likelihood"}, {Prior, "prior terms"}, {Shares, "shares"},
               {CarrierErrors ? HUGE_VAL : 0.0, "carrier lists"}, {ZeroListErrors ? HUGE_VAL : 0.0, "the zero list"}};
    double worst = 0.0;
    const char* at = "nothing";
    for (const auto& e : all)
        if (e.v > worst) {
            worst = e.v;
            at = e.n;
        }
    if (name) *name = at;
    return worst;
}

CacheCheck VerifyLikelihoodCache(const SamplerState& S, int sharesOf, bool logs)
{
    CacheCheck r{};
    const LikelihoodCache& C = S.Cache;
    // For an invalid cache or bad codes the result is all zeros, the same as a clean check.
    if (!C.Valid || C.BadCodes) return r;
    r.CarrierErrors = CheckCarriers(S);
    r.ZeroListErrors = CheckZeroList(S);
    // Products are stale by design while dirty or while a zero waits for the plain moves;
    // the records are kept either way.
    const bool products = !C.Dirty && C.NumPending == 0 && !C.PendingOverflow;
    r.Products = products;

    const int n = S.NumSources;
    const bool f1 = S.cfg.Generation != 0;
    const double* x = S.x;
    // On the stack: the check runs inside the chain, which allocates nothing after start-up.
    long double single[MaxSources], pair[MaxSources];
    long double total = 0.0L;
    for (int i = 0; i < S.NumMixture; ++i) {
        for (int s = 0; s < n; ++s) {
            single[s] = GenotypeProduct(S, i, s);
            if (products) Worst(r.Single, Rel(C.P[(std::size_t)s][i], single[s]));
        }
        long double L0 = 0.0L, L1 = 0.0L, L2 = 0.0L;
        for (int s = 0; s < n; ++s) L0 += single[s] * x[s];
        if (f1) {
            for (int s = 0; s < n; ++s) L1 += single[s] * (x[s] * x[s]);
            // Row by row, each pair formed from (s, t) and again from (t, s): the product
            // is symmetric to the bit, and no n x n table is needed.
            long double sum = 0.0L;
            // For row s, pair[t] is formed for every t != s. The cached row is then compared entry
            // by entry and as the sum of P(s,t)·x[t].
            for (int s = 0; s < n; ++s) {
                for (int t = 0; t < n; ++t) {
                    if (t == s) continue;
                    pair[t] = PairGenotypeProduct(S, i, s > t ? s : t, s > t ? t : s);
                    if (products) Worst(r.Pair, Rel(PairProduct(C, i, s, t), pair[t]));
                }
                long double inner = 0.0L, cachedSum = 0.0L, freshSum = 0.0L;
                for (int t = 0; t < n; ++t) {
                    if (t == s) continue;
                    // Only t < s enters inner, so each unordered pair is counted once. Doubling
                    // gives the sum over ordered pairs. For n = 3: sum = x1·P10·x0 + x2·(P20·x0 +
                    // P21·x1).
                    if (t < s) inner += pair[t] * x[t];
                    if (products) cachedSum += PairProduct(C, i, s, t) * x[t];
                    freshSum += pair[t] * x[t];
                }
                sum += x[s] * inner;
                if (products) Worst(r.PairSum, Rel(cachedSum, freshSum));
            }
            L2 = 2.0L * sum;
        }
        const IndividualLikelihood& rec = S.Lik[i];
        Worst(r.L0, Rel(rec.L0, L0));
        if (f1) {
            Worst(r.L1, Rel(rec.L1, L1));
            Worst(r.L2, Rel(rec.L2, L2));
        }
        // Logs use floor 1, so logs near 0 are compared in absolute terms.
        const long double logL = std::log(LogLArgument(f1, L0, L1, L2, S.w));
        if (logs) Worst(r.LogL, Rel(rec.LogL, logL, 1.0L));
        total += logL;
    }
    Worst(r.Total, Rel(S.LogLikelihood, total, 1.0L));
    // Prior terms and shares are compared only when the products are current.
    if (!products) return r;

    for (int s = 0; s < n; ++s)
        for (int l = 0; l < S.NumLoci; ++l) {
            const LocusData& L = S.Sources[s].loci[l];
            const double* term = C.DirTerm.data() + S.Sources.Offset(s, l);
            // A and Slg are rounded to float after every addition, so both sums carry float
            // precision. The constant compared is log Γ(ΣA) − Σ log Γ(a).
            float A = 0.0f, Slg = 0.0f;
            for (int k = 0; k < L.NumAlleles; ++k) {
                A = (float)((double)A + L.DirichletPar[k]);
                Slg = (float)((double)Slg + log_gamma((float)L.DirichletPar[k]));
                Worst(r.Prior, Rel(term[k], PriorTerm(L.DirichletPar[k], L.p[k]), 1.0L));
            }
            Worst(r.Prior, Rel(C.DirConst[(std::size_t)s][l], log_gamma(A) - (double)Slg, 1.0L));
        }

    // A negative sharesOf skips the shares. For source sharesOf, each individual's share, rest
    // and, in F1, its pair shares are compared by absolute difference, not relative.
    if (sharesOf >= 0) {
        double pairShare[MaxSources];
        for (int i = 0; i < S.NumMixture; ++i) {
            double share = 0.0, rest = 0.0;
            FormShares(S, sharesOf, i, share, rest, f1 ? pairShare : nullptr);
            Worst(r.Shares, std::fabs(C.Share[i] - share));
            Worst(r.Shares, std::fabs(C.Rest[i] - rest));
            if (f1) {
                for (int t = 0; t < n; ++t)
                    Worst(r.Shares, std::fabs(C.PairShare[(std::size_t)i][t] - pairShare[t]));
                Worst(r.PairSum, Rel(C.PairSum[i], PairSumOf(S, sharesOf, i)));
            }
        }
    }
    return r;
}
