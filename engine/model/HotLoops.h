// The inner loops of a cached allele-frequency move, written for the vector units with the
// same operations in the same order as the plain loops: every path gives the same bits.
#pragma once

// share[t] *= pair[t] * inverse for t < n. AVX2 where the processor has it (chosen once at
// start-up), else SSE2; each element is rounded as the scalar loop rounds it.
void ScaleShares(double* share, const double* pair, double inverse, int n);

// A carrier's likelihood ratio: start plus the sum over t < n of share[t] * pair[t], summed
// as two running sums, one over even t (from start) and one over odd t, added at the end.
double CarrierRatio(double start, const double* share, const double* pair, int n);

// Which path ScaleShares takes: "avx2" or "sse2" (for the benchmarks and tests).
const char* ScaleSharesPath();
// Tests: force the portable path (true) or go back to the processor's best (false).
void ForcePortableLoops(bool portable);
