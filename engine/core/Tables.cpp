/*
 * Keeps the per-value arrays of sources and mixture in a few flat vectors, with small records
 * pointing into them. SourceTable stores counts, frequencies and prior parameters locus by locus,
 * and within a locus source by source. Each LocusData holds pointers to its own run. Whenever the
 * vectors are replaced, by copying or by a new layout, Point must re-aim those pointers.
 * MixtureTable does the same for the two allele rows of each individual.
 */
#include "core/Tables.h"

#include <algorithm>

SourceTable& SourceTable::operator=(const SourceTable& o)
{
    if (this == &o) return *this;
    sources_ = o.sources_;
    loci_ = o.loci_;
    width_ = o.width_;
    base_ = o.base_;
    values_ = o.values_;
    count_ = o.count_;
    p_ = o.p_;
    dir_ = o.dir_;
    Point();  // the copied records still point into o
    return *this;
}

void SourceTable::Layout(int sources, int loci, const std::vector<int32_t>& width)
{
    // The old vectors are moved aside by swap, so the new layout starts empty while the old values
    // stay readable for the copy below.
    SourceTable old;
    old.sources_.swap(sources_);
    old.loci_.swap(loci_);
    old.width_.swap(width_);
    old.base_.swap(base_);
    old.count_.swap(count_);
    old.p_.swap(p_);
    old.dir_.swap(dir_);
    old.values_ = values_;

    // width must hold at least loci entries.
    width_.assign(width.begin(), width.begin() + loci);
    base_.resize((std::size_t)loci);
    // With 3 sources and widths {4, 2}, locus 0 starts at 0 and locus 1 at 12. That gives 18
    // values in all, and Offset(1, 1) = 12 + 2 = 14.
    std::size_t at = 0;
    for (int l = 0; l < loci; ++l) {
        base_[(std::size_t)l] = at;
        at += (std::size_t)sources * (std::size_t)width_[(std::size_t)l];
    }
    values_ = at;
    count_.assign(values_, 0);
    p_.assign(values_, 0.0);
    dir_.assign(values_, 0.0);
    sources_.assign((std::size_t)sources, SourcePopulation{});
    loci_.assign((std::size_t)sources * (std::size_t)loci, LocusData{});
    Point();

    // Only the overlap of old and new counts is kept. At each locus the first min(old, new) width
    // entries are copied, and any wider entries stay 0.
    const int keptSources = std::min(sources, old.Sources());
    const int keptLoci = std::min(loci, old.Loci());
    for (int s = 0; s < keptSources; ++s) {
        sources_[(std::size_t)s].G1 = old.sources_[(std::size_t)s].G1;
        sources_[(std::size_t)s].G2 = old.sources_[(std::size_t)s].G2;
        for (int l = 0; l < keptLoci; ++l) {
            const LocusData& from = old.sources_[(std::size_t)s].loci[l];
            LocusData& to = sources_[(std::size_t)s].loci[l];
            to.NumAlleles = from.NumAlleles;
            to.LocusValue = from.LocusValue;
            to.Homozygosity = from.Homozygosity;
            const int n = std::min(old.Width(l), Width(l));
            std::copy(from.Count, from.Count + n, to.Count);
            std::copy(from.p, from.p + n, to.p);
            std::copy(from.DirichletPar, from.DirichletPar + n, to.DirichletPar);
        }
    }
}

void SourceTable::Point()
{
    // The locus count is taken from width_, so Point is valid only once width_, base_ and the
    // three value vectors agree.
    const std::size_t loci = width_.size();
    for (std::size_t s = 0; s < sources_.size(); ++s) {
        LocusData* row = loci_.data() + s * loci;
        sources_[s].loci = row;
        for (std::size_t l = 0; l < loci; ++l) {
            const std::size_t at = Offset((int)s, (int)l);
            row[l].Count = count_.data() + at;
            row[l].p = p_.data() + at;
            row[l].DirichletPar = dir_.data() + at;
        }
    }
}

std::size_t SourceTable::BytesFor(int sources, int loci, std::size_t values)
{
    // Each source costs its records, each locus a width and a base offset, and each value one
    // count and two doubles.
    return (std::size_t)sources * ((std::size_t)loci * sizeof(LocusData) + sizeof(SourcePopulation)) +
           (std::size_t)loci * (sizeof(int32_t) + sizeof(std::size_t)) +
           values * (sizeof(int32_t) + 2 * sizeof(double));
}

std::size_t SourceTable::Bytes() const
{
    return BytesFor(Sources(), Loci(), values_);
}

MixtureTable& MixtureTable::operator=(const MixtureTable& o)
{
    if (this == &o) return *this;
    rows_ = o.rows_;
    codes_ = o.codes_;
    loci_ = o.loci_;
    Point();
    return *this;
}

void MixtureTable::Layout(int individuals, int loci)
{
    loci_ = loci;
    rows_.assign((std::size_t)individuals, MixtureIndividual{});
    codes_.assign((std::size_t)individuals * (std::size_t)loci * 2, 0);
    Point();
}

void MixtureTable::Point()
{
    const std::size_t loci = (std::size_t)loci_;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // Individual i owns 2·loci codes. With 5 loci, individual 2's Allele1 row starts at 20 and
        // its Allele2 row at 25.
        rows_[i].Allele1 = codes_.data() + 2 * i * loci;
        rows_[i].Allele2 = rows_[i].Allele1 + loci;
    }
}
