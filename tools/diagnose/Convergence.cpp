/*
 * Computes posterior summaries and convergence diagnostics of a draws matrix whose rows are
 * chains. The plain statistics (mean, median, sd, mad, type-7 quantiles) flatten all chains into
 * one vector first. Rhat and the ESS functions split each chain in half with SplitChains, often
 * rank-normalise the result with ZScale, and then call RhatBasic or EssBasic. EssBasic gets each
 * chain's autocovariance from an FFT and truncates the autocorrelation sum by Geyer's rule. The
 * basic functions return NaN through ShouldReturnNA, and Summarise gathers every figure for one
 * variable.
 */
#include "diagnose/Convergence.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <limits>
#include <numeric>

namespace diagnostics {

namespace {

const double NA = std::numeric_limits<double>::quiet_NaN();

// Chains are appended in order, chain 0 first. ZScale relies on this order to map pooled ranks
// back to their draws.
std::vector<double> Pooled(const Draws& x)
{
    std::vector<double> all;
    for (const auto& chain : x) all.insert(all.end(), chain.begin(), chain.end());
    return all;
}

// Only the first chain's length is read, so callers depend on the Draws rule that every chain has
// the same length.
size_t Iterations(const Draws& x)
{
    return x.empty() ? 0 : x.front().size();
}

// R's mean: a sum in extended precision, refined by the mean of the residuals.
double MeanOf(const std::vector<double>& v)
{
    if (v.empty()) return NA;
    long double s = 0;
    for (double d : v) s += d;
    long double m = s / static_cast<long double>(v.size());
    long double r = 0;
    for (double d : v) r += d - m;
    m += r / static_cast<long double>(v.size());
    return static_cast<double>(m);
}

double VarianceOf(const std::vector<double>& v)
{
    // The divisor is n - 1. Fewer than two values give NaN, which is how a single chain makes
    // VarianceOf(means) in RhatBasic NaN.
    if (v.size() < 2) return NA;
    const double m = MeanOf(v);
    long double s = 0;
    for (double d : v) s += (static_cast<long double>(d) - m) * (static_cast<long double>(d) - m);
    return static_cast<double>(s / static_cast<long double>(v.size() - 1));
}

// R's quantile type 7 of sorted values.
double SortedQuantile(const std::vector<double>& s, double prob)
{
    if (s.empty()) return NA;
    // prob must lie in [0, 1] so that lo and hi stay within 1..size. For example, s = {10, 20, 30,
    // 40} with prob 0.05 gives index 1.15, lo 1, hi 2, h 0.15 and q = 10 + 0.15 * 10 = 11.5.
    const double index = 1 + static_cast<double>(s.size() - 1) * prob;
    const auto lo = static_cast<size_t>(std::floor(index));
    const auto hi = static_cast<size_t>(std::ceil(index));
    double q = s[lo - 1];
    // When the neighbours are equal, interpolation is skipped, so a run of equal values returns
    // exactly that value rather than a rounded mix.
    if (index > static_cast<double>(lo) && s[hi - 1] != q) {
        const double h = index - static_cast<double>(lo);
        q = (1 - h) * q + h * s[hi - 1];
    }
    return q;
}

// The vector is taken by value, so sorting leaves the caller's copy alone.
double MedianOf(std::vector<double> v)
{
    if (v.empty()) return NA;
    std::sort(v.begin(), v.end());
    // For n = 5, half is 3 and the result is v[2]. For n = 4, half is 2 and the result is the mean
    // of v[1] and v[2].
    const size_t n = v.size(), half = (n + 1) / 2;
    if (n % 2 == 1) return v[half - 1];
    return static_cast<double>((static_cast<long double>(v[half - 1]) + v[half]) / 2);
}

bool ShouldReturnNA(const Draws& x)
{
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const auto& chain : x)
        for (double d : chain) {
            if (!std::isfinite(d)) return true;
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
    // The width test is absolute, so a chain with a constant value gives NaN instead of dividing
    // by a zero variance later.
    return !(std::fabs(hi - lo) >= DBL_EPSILON);
}

// Performs an in-place iterative radix-2 transform, so a.size() must be a power of two. The
// inverse is not divided by n; Autocovariance cancels that scale by dividing by the lag-0 value.
void Fft(std::vector<std::complex<double>>& a, bool inverse)
{
    const size_t n = a.size();
    // Bit-reversal permutation: j holds the bit-reversed index of i, advanced by adding one from
    // the top bit down.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        // The sign of the angle selects the forward transform (negative) or the inverse
        // (positive).
        const double angle = 2 * M_PI / static_cast<double>(len) * (inverse ? 1 : -1);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// Biased autocovariance at every lag, scaled as the reference package scales it.
std::vector<double> Autocovariance(const std::vector<double>& x)
{
    const size_t n = x.size();
    const double var = VarianceOf(x);
    // The negated test is also true for a NaN variance (fewer than two values), so both cases give
    // all-zero autocovariances.
    if (!(var != 0)) return std::vector<double>(n, 0.0);
    // Padding to a power of two of at least 2n keeps the circular correlation from wrapping lags
    // into each other. For n = 5, m becomes 16.
    size_t m = 1;
    while (m < 2 * n) m <<= 1;
    const double mean = MeanOf(x);
    std::vector<std::complex<double>> a(m);
    for (size_t i = 0; i < n; ++i) a[i] = x[i] - mean;
    Fft(a, false);
    // The squared magnitude followed by the inverse transform yields the raw lagged sums of
    // products of the centred series.
    for (auto& c : a) c = std::norm(c);
    Fft(a, true);
    std::vector<double> ac(n);
    const double first = a[0].real();
    // Dividing by the lag-0 sum gives autocorrelations. Multiplying by var * (n - 1) / n turns
    // them into autocovariances with divisor n, so ac[0] equals var * (n - 1) / n.
    for (size_t i = 0; i < n; ++i)
        ac[i] = a[i].real() / first * var * static_cast<double>(n - 1) / static_cast<double>(n);
    return ac;
}

// The pooled quantile is taken on the unsplit draws. Each draw becomes 1 when it lies at or below
// that quantile, and the ESS of this binary series, split but not rank-normalised, is the ESS for
// that quantile.
double EssQuantile(const Draws& x, double prob)
{
    if (ShouldReturnNA(x)) return NA;
    const double q = Quantile(x, prob);
    Draws indicator = x;
    for (auto& chain : indicator)
        for (double& d : chain) d = d <= q ? 1.0 : 0.0;
    return EssBasic(SplitChains(indicator));
}

}  // namespace

double Mean(const Draws& x) { return MeanOf(Pooled(x)); }
double Median(const Draws& x) { return MedianOf(Pooled(x)); }

double Sd(const Draws& x)
{
    return std::sqrt(VarianceOf(Pooled(x)));
}

double Mad(const Draws& x)
{
    std::vector<double> v = Pooled(x);
    const double centre = MedianOf(v);
    for (double& d : v) d = std::fabs(d - centre);
    return 1.4826 * MedianOf(std::move(v));
}

double Quantile(const Draws& x, double prob)
{
    std::vector<double> v = Pooled(x);
    std::sort(v.begin(), v.end());
    return SortedQuantile(v, prob);
}

// For n = 5, first is 2 and second is 3, so iterations 0–1 and 3–4 are kept and draw 2 is dropped.
// The output holds every first half, then every second half, giving twice as many chains.
Draws SplitChains(const Draws& x)
{
    const size_t n = Iterations(x);
    if (n <= 1) return x;
    const size_t first = n / 2, second = (n + 1) / 2;  // R: 1:floor(n/2), ceiling(n/2 + 1):n
    Draws out;
    for (const auto& chain : x) out.emplace_back(chain.begin(), chain.begin() + static_cast<long>(first));
    for (const auto& chain : x) out.emplace_back(chain.begin() + static_cast<long>(second), chain.end());
    return out;
}

double NormalQuantile(double p)
{
    // p of 0 or 1 gives the matching infinity, and anything else outside (0, 1), including NaN,
    // gives NaN.
    if (!(p > 0 && p < 1)) return p == 0 ? -INFINITY : p == 1 ? INFINITY : NA;
    // Symmetry keeps the Newton iteration on the lower tail, where erfc keeps its relative
    // precision.
    if (p > 0.5) return -NormalQuantile(1 - p);
    // Abramowitz and Stegun 26.2.23 to start, then Newton on the exact lower tail.
    const double t = std::sqrt(-2 * std::log(p));
    double z = -(t - (2.515517 + 0.802853 * t + 0.010328 * t * t)
                         / (1 + 1.432788 * t + 0.189269 * t * t + 0.001308 * t * t * t));
    // Newton steps on Phi(z) - p with the normal density as derivative. The loop stops once a step
    // falls below 1e-15 relative to |z|, or after 50 steps.
    for (int i = 0; i < 50; ++i) {
        const double f = 0.5 * std::erfc(-z / M_SQRT2) - p;
        const double density = std::exp(-0.5 * z * z) / std::sqrt(2 * M_PI);
        const double step = f / density;
        z -= step;
        if (std::fabs(step) <= 1e-15 * std::max(1.0, std::fabs(z))) break;
    }
    return z;
}

// Ties get the average of their positions: pooled values {5, 5, 7} get ranks 1.5, 1.5 and 3. Each
// rank r then becomes NormalQuantile((r - 0.375) / (S + 0.25)); with S = 4, rank 1 maps to the
// quantile of 0.147.
Draws ZScale(const Draws& x)
{
    const std::vector<double> all = Pooled(x);
    const size_t s = all.size();
    std::vector<size_t> order(s);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return all[a] < all[b]; });
    std::vector<double> rank(s);
    for (size_t i = 0; i < s;) {
        size_t j = i;
        while (j + 1 < s && all[order[j + 1]] == all[order[i]]) ++j;
        const double average = (static_cast<double>(i + 1) + static_cast<double>(j + 1)) / 2;
        for (size_t k = i; k <= j; ++k) rank[order[k]] = average;
        i = j + 1;
    }
    Draws z = x;
    // k walks the chains in the same order as Pooled, so rank[k] belongs to this draw.
    size_t k = 0;
    for (auto& chain : z)
        for (double& d : chain) d = NormalQuantile((rank[k++] - 0.375) / (static_cast<double>(s) + 0.25));
    return z;
}

double RhatBasic(const Draws& x)
{
    if (ShouldReturnNA(x)) return NA;
    const size_t n = Iterations(x);
    std::vector<double> means, variances;
    for (const auto& chain : x) {
        means.push_back(MeanOf(chain));
        variances.push_back(VarianceOf(chain));
    }
    const double between = static_cast<double>(n) * VarianceOf(means);
    const double within = MeanOf(variances);
    const double nd = static_cast<double>(n);
    // between is n times the variance of the chain means, and within is the mean of the chain
    // variances. The formula equals sqrt(((n-1)/n * within + between/n) / within).
    return std::sqrt((between / within + nd - 1) / nd);
}

double EssBasic(const Draws& x)
{
    const size_t chains = x.size(), n = Iterations(x);
    if (n < 3 || ShouldReturnNA(x)) return NA;
    std::vector<double> acov(n, 0.0);  // the chains' mean autocovariance
    std::vector<double> means;
    for (const auto& chain : x) {
        const std::vector<double> ac = Autocovariance(chain);
        for (size_t i = 0; i < n; ++i) acov[i] += ac[i];
        means.push_back(MeanOf(chain));
    }
    for (double& a : acov) a /= static_cast<double>(chains);
    const double nd = static_cast<double>(n);
    // acov[0] is the mean of the divisor-n variances. Rescaling gives the mean unbiased
    // within-chain variance, and varPlus adds the variance of the chain means when there is more
    // than one chain.
    const double meanVar = acov[0] * nd / (nd - 1);
    double varPlus = meanVar * (nd - 1) / nd;
    if (chains > 1) varPlus += VarianceOf(means);

    // 1-based, as the definition is written: rho[t] is the autocorrelation at lag t - 1.
    std::vector<double> rho(n + 3, 0.0);
    auto am = [&](size_t i) { return acov[i - 1]; };
    size_t t = 0;
    // Each autocorrelation is 1 - (meanVar - acov at that lag) / varPlus; odd starts as lag 1.
    double even = 1, odd = 1 - (meanVar - am(2)) / varPlus;
    rho[1] = even;
    rho[2] = odd;
    // Geyer's initial positive sequence: pairs are taken until a pair sum is non-positive or NaN,
    // or the lag nears n. The failing pair is not stored, but its even term can still be kept just
    // below.
    while (t + 5 < n && !std::isnan(even + odd) && even + odd > 0) {
        t += 2;
        even = 1 - (meanVar - am(t + 1)) / varPlus;
        odd = 1 - (meanVar - am(t + 2)) / varPlus;
        if (even + odd >= 0) {
            rho[t + 1] = even;
            rho[t + 2] = odd;
        }
    }
    const size_t maxT = t;
    if (even > 0) rho[maxT + 1] = even;
    // Each pair sum is capped at the previous pair's sum by setting both terms to the previous
    // pair's average, which makes the sums non-increasing.
    for (t = 2; t + 2 <= maxT; t += 2) {  // initial monotone sequence
        if (rho[t + 1] + rho[t + 2] > rho[t - 1] + rho[t]) {
            rho[t + 1] = (rho[t - 1] + rho[t]) / 2;
            rho[t + 2] = rho[t + 1];
        }
    }
    const double total = static_cast<double>(chains) * nd;
    double sum = 0;
    for (size_t i = 1; i <= std::max<size_t>(maxT, 1); ++i) sum += rho[i];
    double tau = -1 + 2 * sum + rho[maxT + 1];
    // The floor caps ESS at total * log10(total). For 4 chains of 1000, total is 4000, tau is at
    // least 1/3.602 = 0.278, and ESS is at most about 14410.
    tau = std::max(tau, 1 / std::log10(total));
    return total / tau;
}

double Rhat(const Draws& x)
{
    // Bulk uses the rank-normalised split chains. Tail folds every draw around the pooled median
    // as |x - median|, so it reacts to chains that differ in spread rather than in location.
    const double bulk = RhatBasic(ZScale(SplitChains(x)));
    Draws folded = x;
    const double centre = Median(x);
    for (auto& chain : folded)
        for (double& d : chain) d = std::fabs(d - centre);
    const double tail = RhatBasic(ZScale(SplitChains(folded)));
    if (std::isnan(bulk) || std::isnan(tail)) return NA;
    return std::max(bulk, tail);
}

double EssBulk(const Draws& x)
{
    return EssBasic(ZScale(SplitChains(x)));
}

double EssTail(const Draws& x)
{
    // Tail ESS is the smaller of the ESS for the 5% and the 95% quantiles.
    const double low = EssQuantile(x, 0.05), high = EssQuantile(x, 0.95);
    if (std::isnan(low) || std::isnan(high)) return NA;
    return std::min(low, high);
}

double EssMean(const Draws& x)
{
    return EssBasic(SplitChains(x));
}

double McseMean(const Draws& x)
{
    return Sd(x) / std::sqrt(EssMean(x));
}

VariableSummary Summarise(const Draws& x)
{
    std::vector<double> all = Pooled(x);
    // Sorting once serves both SortedQuantile calls. mcseMean repeats McseMean but reuses the sd
    // computed here.
    std::sort(all.begin(), all.end());
    VariableSummary s{};
    s.mean = MeanOf(all);
    s.median = MedianOf(all);
    s.sd = std::sqrt(VarianceOf(all));
    s.mad = Mad(x);
    s.q5 = SortedQuantile(all, 0.05);
    s.q95 = SortedQuantile(all, 0.95);
    s.rhat = Rhat(x);
    s.essBulk = EssBulk(x);
    s.essTail = EssTail(x);
    s.mcseMean = s.sd / std::sqrt(EssMean(x));
    return s;
}

}  // namespace diagnostics
