// Storage of the data-sized parts of the state: sized once after reading, zero-filled,
// copied deeply with the state. Indexing keeps the plain array syntax of the fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A zero-filled run of T that reads like an array (and passes as a pointer).
template <class T>
class Block {
public:
    void Resize(std::size_t n) { v_.assign(n, T{}); }
    std::size_t size() const { return v_.size(); }
    T* data() { return v_.data(); }
    const T* data() const { return v_.data(); }
    operator T*() { return v_.data(); }
    operator const T*() const { return v_.data(); }

private:
    std::vector<T> v_;
};

// Rows of equal length: grid[r] is the start of row r.
template <class T>
class Grid {
public:
    void Resize(std::size_t rows, std::size_t stride)
    {
        stride_ = stride;
        v_.assign(rows * stride, T{});
    }
    T* operator[](std::size_t r) { return v_.data() + r * stride_; }
    const T* operator[](std::size_t r) const { return v_.data() + r * stride_; }
    std::size_t Stride() const { return stride_; }
    std::size_t Rows() const { return stride_ ? v_.size() / stride_ : 0; }

private:
    std::vector<T> v_;
    std::size_t stride_ = 0;
};

// One source at one locus. The three arrays hold Width(l) entries, the locus' widest
// source or highest mixture code; entries past NumAlleles are 0 until a mixture
// genotype reads them.
struct LocusData {
    int32_t NumAlleles;
    int32_t LocusValue;  // kept, used by no computation
    int32_t* Count;
    double* p;
    double* DirichletPar;
    double Homozygosity;
};

struct SourcePopulation {
    double G1;
    double G2;
    LocusData* loci;
};

// The sources' counts, frequencies and prior parameters. The entries of one locus sit
// together, source after source, so a move at a locus reads one short run of memory.
class SourceTable {
public:
    SourceTable() = default;
    SourceTable(const SourceTable& o) : SourceTable() { *this = o; }
    SourceTable& operator=(const SourceTable& o);

    // width[l] entries per source at locus l; what the old layout held is kept where it fits.
    void Layout(int sources, int loci, const std::vector<int32_t>& width);
    SourcePopulation& operator[](int s) { return sources_[(std::size_t)s]; }
    const SourcePopulation& operator[](int s) const { return sources_[(std::size_t)s]; }
    int Sources() const { return (int)sources_.size(); }
    int Loci() const { return (int)width_.size(); }
    int32_t Width(int l) const { return width_[(std::size_t)l]; }
    // Where source s at locus l starts in a Values-long array laid out like p.
    std::size_t Offset(int s, int l) const
    {
        return base_[(std::size_t)l] + (std::size_t)s * (std::size_t)width_[(std::size_t)l];
    }
    std::size_t Values() const { return values_; }
    std::size_t Bytes() const;
    static std::size_t BytesFor(int sources, int loci, std::size_t values);

private:
    void Point();

    std::vector<SourcePopulation> sources_;
    std::vector<LocusData> loci_;  // by source, then locus
    std::vector<int32_t> width_;
    std::vector<std::size_t> base_;
    std::size_t values_ = 0;
    std::vector<int32_t> count_;
    std::vector<double> p_;
    std::vector<double> dir_;
};

using AlleleCode = uint8_t;  // 0..98, 99 for a missing allele

struct MixtureIndividual {
    AlleleCode* Allele1;
    AlleleCode* Allele2;
};

class MixtureTable {
public:
    MixtureTable() = default;
    MixtureTable(const MixtureTable& o) : MixtureTable() { *this = o; }
    MixtureTable& operator=(const MixtureTable& o);

    // Zero-filled; nothing is kept.
    void Layout(int individuals, int loci);
    MixtureIndividual& operator[](int i) { return rows_[(std::size_t)i]; }
    const MixtureIndividual& operator[](int i) const { return rows_[(std::size_t)i]; }
    static std::size_t BytesFor(int individuals, int loci)
    {
        return (std::size_t)individuals * ((std::size_t)loci * 2 + sizeof(MixtureIndividual));
    }

private:
    void Point();

    std::vector<MixtureIndividual> rows_;
    std::vector<AlleleCode> codes_;
    int loci_ = 0;
};
