// What one committed carrier of an F1 allele-frequency move costs at the least, for the
// arithmetic the chain keeps: its row of pair products with every other source is
// multiplied by the move's ratios and summed, weighted by the shares, in 80-bit (as the
// engine does), and for comparison in double and without the store. The rows are laid
// out as the cache holds them (individual by individual, a row per source) and visited in
// a shuffled order, as the carriers of a locus are.
//
// At the old capacity (15 sources, 1500 loci of 10 alleles, 601 F1 colonists, simulated
// with seed 7) an iteration commits about 1.95 million carriers (22,500 moves, 42 %
// accepted, 206 carriers each): "s/iteration" is that count times the time per commit,
// the floor of the commit alone, whatever else the move costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace {

constexpr int Sources = 15;
constexpr int Individuals = 601;
constexpr int Moved = 4;
constexpr double CommitsPerIterationAtCapacity = 1.95e6;

template <class Real>
struct Rows {
    std::vector<Real> pp = std::vector<Real>((std::size_t)Individuals * Sources * Sources);
    std::vector<Real> ratio = std::vector<Real>(Sources);
    std::vector<double> x = std::vector<double>(Sources);
    std::vector<int32_t> order = std::vector<int32_t>(Individuals);
    Rows()
    {
        std::mt19937 gen(7);
        std::uniform_real_distribution<double> u(0.5, 1.5);
        for (Real& v : pp) v = (Real)u(gen) * (Real)1e-200;
        for (Real& r : ratio) r = (Real)u(gen);
        for (double& v : x) v = u(gen) / Sources;
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), gen);
    }
    Real* Row(int i) { return pp.data() + ((std::size_t)i * Sources + Moved) * Sources; }
};

// The commit's loop: the products times the ratios, their weighted sum, the products kept.
template <class Real>
__attribute__((noinline)) Real Commit(Real* row, const Real* ratio, const double* x)
{
    Real sum = 0;
    for (int t = 0; t < Moved; ++t) {
        const Real g = row[t] * ratio[t];
        sum += g * x[t];
        row[t] = g;
    }
    for (int t = Moved + 1; t < Sources; ++t) {
        const Real g = row[t] * ratio[t];
        sum += g * x[t];
        row[t] = g;
    }
    return sum;
}

// The same sum without writing the products back.
template <class Real>
__attribute__((noinline)) Real SumOnly(const Real* row, const Real* ratio, const double* x)
{
    Real sum = 0;
    for (int t = 0; t < Sources; ++t)
        if (t != Moved) sum += (row[t] * ratio[t]) * x[t];
    return sum;
}

template <class Real, bool Store>
void CommitFloor(benchmark::State& state)
{
    Rows<Real> r;
    // The products drift by the ratios; reset now and then so they stay normal numbers.
    std::vector<Real> start = r.pp;
    int64_t commits = 0;
    for (auto _ : state) {
        for (const int32_t i : r.order) {
            Real q = Store ? Commit(r.Row(i), r.ratio.data(), r.x.data()) : SumOnly(r.Row(i), r.ratio.data(), r.x.data());
            benchmark::DoNotOptimize(q);
        }
        commits += Individuals;
        if ((commits & ((1 << 16) - 1)) < Individuals) {
            state.PauseTiming();
            r.pp = start;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(commits);
    state.counters["ns/commit"] = benchmark::Counter((double)commits * 1e-9,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["s/iteration"] = benchmark::Counter((double)commits / CommitsPerIterationAtCapacity,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK_TEMPLATE(CommitFloor, long double, true)->Name("Commit/extended")->MinTime(1.0);
BENCHMARK_TEMPLATE(CommitFloor, long double, false)->Name("Commit/extended_without_store")->MinTime(1.0);
BENCHMARK_TEMPLATE(CommitFloor, double, true)->Name("Commit/double")->MinTime(1.0);

BENCHMARK_MAIN();
