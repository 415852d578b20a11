/*
 * Scales share elements by pair times inverse, and sums share-times-pair products, using vector
 * loops that round each element as the scalar loops do. ScaleShares calls through a pointer chosen
 * when the program starts, from the processor's AVX2 support; ForcePortableLoops resets it and
 * ScaleSharesPath reports it.
 */
#include "model/HotLoops.h"

#include <immintrin.h>

namespace {

void ScaleSharesSse2(double* share, const double* pair, double inverse, int n)
{
    const __m128d inv = _mm_set1_pd(inverse);
    int t = 0;
    for (; t + 2 <= n; t += 2) {
        // pair times inverse is rounded first and then multiplied into share, the scalar
        // expression's order.
        const __m128d factor = _mm_mul_pd(_mm_loadu_pd(pair + t), inv);
        _mm_storeu_pd(share + t, _mm_mul_pd(_mm_loadu_pd(share + t), factor));
    }
    for (; t < n; ++t) share[t] *= pair[t] * inverse;
}

__attribute__((target("avx2"))) void ScaleSharesAvx2(double* share, const double* pair, double inverse, int n)
{
    const __m256d inv = _mm256_set1_pd(inverse);
    int t = 0;
    for (; t + 4 <= n; t += 4) {
        const __m256d factor = _mm256_mul_pd(_mm256_loadu_pd(pair + t), inv);
        _mm256_storeu_pd(share + t, _mm256_mul_pd(_mm256_loadu_pd(share + t), factor));
    }
    // Leftover elements: with n = 7 the vector loop covers t 0 to 3 and this loop t 4 to 6.
    for (; t < n; ++t) share[t] *= pair[t] * inverse;
}

using ScaleFn = void (*)(double*, const double*, double, int);

ScaleFn Best()
{
    __builtin_cpu_init();  // may run before the library's own start-up code
    return __builtin_cpu_supports("avx2") ? ScaleSharesAvx2 : ScaleSharesSse2;
}

ScaleFn scale = Best();

}  // namespace

void ScaleShares(double* share, const double* pair, double inverse, int n)
{
    scale(share, pair, inverse, n);
}

double CarrierRatio(double start, const double* share, const double* pair, int n)
{
    // Lane 0 is the even sum, lane 1 the odd one: the scalar pair of sums, side by side.
    __m128d sums = _mm_set_pd(0.0, start);
    int t = 0;
    for (; t + 2 <= n; t += 2)
        sums = _mm_add_pd(sums, _mm_mul_pd(_mm_loadu_pd(share + t), _mm_loadu_pd(pair + t)));
    double even = _mm_cvtsd_f64(sums);
    const double odd = _mm_cvtsd_f64(_mm_unpackhi_pd(sums, sums));
    // An odd n leaves t = n - 1, which is even: for n = 3, even = start + s0p0 + s2p2 and odd =
    // s1p1.
    if (t < n) even += share[t] * pair[t];
    return even + odd;
}

const char* ScaleSharesPath()
{
    return scale == ScaleSharesAvx2 ? "avx2" : "sse2";
}

void ForcePortableLoops(bool portable)
{
    // false runs the processor check again.
    scale = portable ? ScaleSharesSse2 : Best();
}
