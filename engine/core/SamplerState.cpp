/*
 * Gives heap-built states the same zeroed start as the static one, then sizes a state for its
 * data. SizeState sets the three counts and lays out the source and mixture tables. SizeWorkspace
 * then sizes the records and cache from those layouts. WorkspaceBytes predicts what that sizing
 * costs, so it must be changed together with SizeWorkspace.
 */
#include "core/SamplerState.h"

#include <cstdlib>
#include <new>
#include <vector>

void* SamplerState::operator new(std::size_t size)
{
    // calloc zeroes every member the constructors leave alone, and a null result becomes
    // bad_alloc, as with the default operator new.
    void* p = std::calloc(1, size);
    if (!p) throw std::bad_alloc();
    return p;
}

void SamplerState::operator delete(void* p) noexcept
{
    std::free(p);
}

void SizeState(SamplerState& S, int sources, int loci, int mixture, const std::vector<int32_t>* width)
{
    S.NumSources = sources;
    S.NumLoci = loci;
    S.NumMixture = mixture;
    // Without width, each locus gets MaxAlleles entries per source: 3 sources and 2 loci make
    // 3·2·100 = 600 values.
    S.Sources.Layout(sources, loci, width ? *width : std::vector<int32_t>((std::size_t)loci, MaxAlleles));
    S.Mixture.Layout(mixture, loci);
    // SizeWorkspace reads its sizes from the tables laid out just above and from NumMixture, so it
    // must come after them; hand-built states always get the pair products.
    SizeWorkspace(S, true);
}

namespace {

// Ratio slots of one allele-frequency move: (moved allele, other allele) for both moved alleles.
constexpr std::size_t RatioSlots = 2 * MaxAlleles;

}  // namespace

void SizeWorkspace(SamplerState& S, bool pairs)
{
    const std::size_t n = (std::size_t)S.Sources.Sources();
    const std::size_t loci = (std::size_t)S.Sources.Loci();
    const std::size_t m = (std::size_t)S.NumMixture;
    S.Lik.Resize(m);
    S.ProposedLik.Resize(m);
    S.ProposedLogL.Resize(m);
    LikelihoodCache& C = S.Cache;
    // Every block below is refilled with zeros, so the cache is marked as holding nothing valid.
    C.Valid = 0;
    C.Sources = (int32_t)n;
    C.P.Resize(n, m);
    // PP holds m·n rows of n entries; with pairs unset it has no rows.
    C.PP.Resize(pairs ? m * n : 0, n);
    C.CarrierStart.Resize(loci, CodeRow);
    C.Readable.Resize(loci, CodeRow);
    C.Genotype.Resize(loci, 2 * m);
    C.DirConst.Resize(n, loci);
    C.DirTerm.Resize(S.Sources.Values());
    C.Evaluated.Resize(m + 1);  // a carrier list writes one past its last kept entry
    C.EvaluatedSlot.Resize(m);
    C.MoveRatio.Resize(m);
    C.ProposedArg.Resize(m);
    C.Share.Resize(m);
    C.PairShare.Resize(pairs ? m : 0, n);
    C.PairSum.Resize(pairs ? m : 0);
    C.FreshRow = -1;
    C.Rest.Resize(m);
    C.PairRatio.Resize(RatioSlots, n);
    C.PairRatioDouble.Resize(RatioSlots, n);
}

std::size_t WorkspaceBytes(int sources, int loci, int mixture, bool pairs)
{
    // Mirrors SizeWorkspace block by block, plus the carrier lists, which SizeWorkspace does not
    // allocate.
    const std::size_t n = (std::size_t)sources, l = (std::size_t)loci, m = (std::size_t)mixture;
    const std::size_t LD = sizeof(long double);
    std::size_t b = m * (2 * sizeof(IndividualLikelihood) + sizeof(double));  // records
    b += n * m * LD;                                                         // P
    // With n = 2 and m = 10, PP alone is 10·2·2 = 40 long doubles.
    if (pairs) b += m * n * n * LD + m * (n * sizeof(double) + LD);          // PP, PairShare, PairSum
    b += l * CodeRow * (sizeof(int32_t) + 1);                                // carrier starts, read codes
    b += l * 2 * m;                                                          // genotypes by locus
    b += 2 * m * l * sizeof(int32_t);                                        // carriers at most
    b += n * l * sizeof(double);                                             // DirConst
    b += m * (sizeof(int32_t) + sizeof(int16_t) + 3 * sizeof(double) + LD);  // move scratch
    b += RatioSlots * n * (LD + sizeof(double));
    return b;
}
