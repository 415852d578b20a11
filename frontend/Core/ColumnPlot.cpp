/*
 * Builds the plot points and statistics of one column in two passes over its kept values. The
 * first pass feeds the running statistics and the trace or running-mean points. The second, once
 * min and max are known, feeds the statistics' second pass and, for histograms and densities, a
 * BinCounter. ComputeChainsPlot does the same over several files: it keeps each chain's line and
 * values, and pools the statistics and bins over all of them. A value that changes between the
 * passes can fall outside [min, max] and is dropped from the bins.
 */
#include "Core/ColumnPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

BinCounter::BinCounter(double min, double max, int bins)
    : min_(min), step_((max - min) / (bins - 1)), counts_(static_cast<size_t>(bins), 0)
{
    if (!(step_ > 0.0) || !std::isfinite(step_))
        counts_.assign(1, 0);
}

void BinCounter::add(double v)
{
    if (counts_.size() == 1) {
        ++counts_[0];
        return;
    }
    // Truncation gives the bin. Example: v = 2.7 with min 0 and step 1 lands in bin 2. A NaN
    // position fails the `>= 0` test and is dropped.
    const double position = (v - min_) / step_;
    // A value outside [min, max] (a row rewritten between the passes) belongs to no bin.
    if (!(position >= 0.0) || position >= static_cast<double>(counts_.size()))
        return;
    ++counts_[static_cast<size_t>(position)];
}

QList<QPointF> BinCounter::points() const
{
    QList<QPointF> out;
    out.reserve(static_cast<qsizetype>(counts_.size()));
    if (counts_.size() == 1) {
        out.append(QPointF(min_, counts_[0]));
        return out;
    }
    for (size_t j = 0; j < counts_.size(); ++j)
        out.append(QPointF(min_ + static_cast<double>(j) * step_, counts_[j]));
    return out;
}

// Clamps the count to 2..kMaxBins.
int UsableBinCount(int bins)
{
    if (bins < 2)
        return 2;
    if (bins > kMaxBins)
        return kMaxBins;
    return bins;
}

ColumnPlot ComputeColumnPlot(const QString& path, int k, const DataRange& range, PlotType type, int bins)
{
    ColumnPlot plot;
    ColumnStatistics& s = plot.statistics;
    plot.bars = type == PlotType::Histogram;

    ForEachKeptValue(path, k, range, [&](double v) {
        // x is read before addPass1, so it is this value's index from 0. The running mean is taken
        // after v is added.
        const double x = static_cast<double>(s.n);
        s.addPass1(v);
        if (type == PlotType::Trace)
            plot.points.append(QPointF(x, v));
        else if (type == PlotType::Mean)
            plot.points.append(QPointF(x, s.mean));
    });
    // With no kept values the second pass is skipped, and points and statistics stay as the first
    // pass left them.
    if (s.n == 0)
        return plot;

    const bool binned = type == PlotType::Histogram || type == PlotType::Density;
    // A density always uses kDensityBins; a histogram uses the spin value, clamped.
    BinCounter counter(s.min, s.max, type == PlotType::Density ? kDensityBins : UsableBinCount(bins));
    s.sorted.reserve(static_cast<size_t>(s.n));
    ForEachKeptValue(path, k, range, [&](double v) {
        s.addPass2(v);
        if (binned)
            counter.add(v);
    });
    s.finishPass2();
    if (binned)
        plot.points = counter.points();
    return plot;
}

ChainsPlot ComputeChainsPlot(const QStringList& paths, const std::vector<DataRange>& ranges, int k,
                             PlotType type, int bins)
{
    ChainsPlot plot;
    ColumnStatistics& s = plot.pooled.statistics;
    plot.pooled.bars = type == PlotType::Histogram;
    // shortest stays SIZE_MAX only when there are no paths, and the draws are then cut to 0.
    // ranges needs an entry for each path.
    size_t shortest = SIZE_MAX;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        std::vector<double> values = ReadKeptValues(paths[i], k, ranges[static_cast<size_t>(i)]);
        QList<QPointF> line;
        ColumnStatistics own;
        for (double v : values) {
            const double x = static_cast<double>(own.n);
            own.addPass1(v);
            s.addPass1(v);
            if (type == PlotType::Trace)
                line.append(QPointF(x, v));
            else if (type == PlotType::Mean)
                line.append(QPointF(x, own.mean));
        }
        plot.lines.push_back(std::move(line));
        shortest = std::min(shortest, values.size());
        plot.draws.push_back(std::move(values));
    }
    // Only draws is cut to the shortest chain. Lines, pooled statistics and bins keep every value.
    for (auto& chain : plot.draws)
        chain.resize(shortest == SIZE_MAX ? 0 : shortest);
    if (s.n == 0)
        return plot;
    const bool binned = type == PlotType::Histogram || type == PlotType::Density;
    BinCounter counter(s.min, s.max, type == PlotType::Density ? kDensityBins : UsableBinCount(bins));
    s.sorted.reserve(static_cast<size_t>(s.n));
    // Every kept value, the rows beyond the shortest chain included.
    for (qsizetype i = 0; i < paths.size(); ++i)
        ForEachKeptValue(paths[i], k, ranges[static_cast<size_t>(i)], [&](double v) {
            s.addPass2(v);
            if (binned)
                counter.add(v);
        });
    s.finishPass2();
    if (binned)
        plot.pooled.points = counter.points();
    return plot;
}
