// The expressions the plain likelihood and the cached one share, written once so that the
// two cannot drift apart: a genotype's factor of a product, the change of a term when one
// product changes, and the F1 mixture of the terms. Long double throughout: products over
// many loci fall far below the double range.
#pragma once

// Genotype (a, b) under a source with frequencies p.
inline long double GenotypeFactor(const double* p, int a, int b)
{
    if (a == b) return (long double)p[a] * p[a];
    return 2.0L * p[a] * p[b];
}

// Genotype (a, b) from one parent of source s and one of source t.
inline long double PairGenotypeFactor(const double* ps, const double* pt, int a, int b)
{
    if (a == b) return (long double)ps[a] * pt[a];
    return (long double)ps[a] * pt[b] + (long double)pt[a] * ps[b];
}

// A term after one of its parts, weighted cOld, changes from pOld to weight cNew and pNew:
// L0 with weight x_s, L1 with x_s^2, L2 with 2 x_s and the pair sums.
inline long double MovedTerm(long double term, double cOld, long double pOld, double cNew, long double pNew)
{
    return term - cOld * pOld + cNew * pNew;
}

// What an individual's log-likelihood is the log of: F1 mixes own-source pairs (w) with
// parents of two sources.
inline long double LogLArgument(bool f1, long double L0, long double L1, long double L2, double w)
{
    if (f1) return (L1 + L2) * (1.0 - w) + L0 * w;
    return L0;
}
