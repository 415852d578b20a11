// The Summary page of a per-sample parameter file: composition pie, 95 % interval of every
// share, model probabilities, the most probable model with its effects, and the mode of w.
#pragma once

#include "Core/DataFile.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// A colour as red, green and blue (0..255): the window turns it into its toolkit's colour.
struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// Colour of source k (from 1): eight colours in turn.
Rgb SourceColor(int k);

// The line naming model m (1 to 9) in the model text.
QString ModelLine(int model);

struct PieSlice {
    double value = 0.0;
    QString label;
    Rgb color;
};

struct IntervalBar {
    double start = 0.0;
    double end = 0.0;
    double y = 0.0;
    QString label;
    Rgb color;
};

struct Summary {
    std::vector<PieSlice> slices;
    std::vector<IntervalBar> intervals;
    std::array<long long, 9> modelCounts{};
    int bestModel = 0;          // 1 to 9; 0 without a kept row
    QStringList lines;          // the model text
    std::optional<int> gauge;   // mode of w in per cent
    bool wFixed = false;        // every kept w is exactly 1: an F0 run, w not estimated
    // Several chains: each chain's model probabilities and their largest difference.
    std::vector<std::array<double, 9>> chainModelProbabilities;
    double modelSpread = 0.0;
};

// One chain's trace and the rows kept of it.
struct ChainFile {
    QString path;
    DataRange range;
};

// Reads the file once for every element, over the kept rows; S sources in columns 9 to 8 + S.
Summary ComputeSummary(const QString& path, const DataRange& range, int sources);
// The chains of one run pooled, with the spread of their model probabilities. With a label for
// every source the slices and bars carry the sources' names, else "Pop. k" and "xk".
Summary ComputeSummary(const std::vector<ChainFile>& chains, int sources, const QStringList& labels = {});
