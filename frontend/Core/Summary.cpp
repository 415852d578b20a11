/*
 * Builds the run summary from one or more chain files, pooling the rows each DataRange keeps. Each
 * source's share column gives a slice at its mean and an interval over its narrowest 95 per cent.
 * The model column gives the counts, the best model and one probability row per chain, and the
 * best model's rows give the mean of each of its coefficients. The w column gives the gauge. Each
 * file is read again for every column it supplies.
 */
#include "Core/Summary.h"

#include "Core/Statistics.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Columns are 1-based positions within a row: w is third, the model fourth, the four coefficients
// fifth to eighth, and one share per source follows from the ninth.
constexpr int kModels = 9;
constexpr int kModelColumn = 4;
constexpr int kWColumn = 3;
constexpr int kFirstCoefficientColumn = 5;
constexpr int kFirstShareColumn = 9;

// Bit set of the coefficients in model m: 1 constant, 2 G1, 4 G2, 8 interaction.
int ModelCode(int model)
{
    // Models 1 to 7 are their own bit sets; 8 is G1, G2 and interaction (2+4+8) and 9 has all four
    // bits.
    if (model == 8)
        return 14;
    if (model == 9)
        return 15;
    return model;
}

struct Coefficient {
    int bit;
    const char* prefix;
};

constexpr Coefficient kCoefficients[] = {
    {1, "  Constant: "},
    {2, "  G1: "},
    {4, "  G2: "},
    {8, "  Interaction: "},
};

}  // namespace

Rgb SourceColor(int k)
{
    static const Rgb palette[8] = {
        {255, 0, 0}, {0, 0, 255}, {255, 255, 0}, {255, 255, 255},
        {128, 0, 128}, {0, 128, 128}, {128, 128, 128}, {0, 255, 0},
    };
    // The double modulo keeps the index in 0..7 for any k: source 9 repeats source 1's red, and k
    // of 0 takes the last entry.
    return palette[((k - 1) % 8 + 8) % 8];
}

QString ModelLine(int model)
{
    static const char* lines[kModels] = {
        "  Constant (1)",
        "  G1 (2)",
        "  Constant and G1 (3)",
        "  G2 (4)",
        "  Constant and G2 (5)",
        "  G1 and G2 (6)",
        "  Consant, G1 and G2 (7)",
        "  G1, G2 and interaction (8)",
        "  All (9)",
    };
    if (model < 1 || model > kModels)
        return QString();
    return QString::fromLatin1(lines[model - 1]);
}

Summary ComputeSummary(const QString& path, const DataRange& range, int sources)
{
    return ComputeSummary(std::vector<ChainFile>{{path, range}}, sources);
}

Summary ComputeSummary(const std::vector<ChainFile>& chains, int sources, const QStringList& labels)
{
    // Labels are used only when there is exactly one per source; otherwise the texts fall back to
    // numbered names.
    const bool named = labels.size() == sources;
    Summary summary;
    // The chains pooled: every pass reads each file in turn.
    const auto forEachKept = [&](int column, const auto& deliver) {
        for (const ChainFile& c : chains)
            ForEachKeptValue(c.path, column, c.range, deliver);
    };
    const auto readKept = [&](int column) {
        std::vector<double> all;
        for (const ChainFile& c : chains) {
            const std::vector<double> v = ReadKeptValues(c.path, column, c.range);
            all.insert(all.end(), v.begin(), v.end());
        }
        return all;
    };

    for (int k = 1; k <= sources; ++k) {
        const int column = k + kFirstShareColumn - 1;
        ColumnStatistics s;
        forEachKept(column, [&](double v) { s.addPass1(v); });
        // A source with no kept value gets neither a slice nor an interval, so list positions need
        // not match source numbers.
        if (s.n == 0)
            continue;
        summary.slices.push_back({s.mean, named ? labels[k - 1] + QStringLiteral(": ") : QStringLiteral("Pop. %1: ").arg(k),
                                  SourceColor(k)});
        std::vector<double> values = readKept(column);
        if (values.empty())
            continue;
        std::sort(values.begin(), values.end());
        const Interval interval = NarrowestInterval(values, 5);
        // The third field, sources - k + 1, gives source 1 the highest value.
        summary.intervals.push_back({interval.lower, interval.upper, static_cast<double>(sources - k + 1),
                                     named ? labels[k - 1] : QStringLiteral("x%1").arg(k), SourceColor(k)});
    }

    long long total = 0;
    for (const ChainFile& c : chains) {
        std::array<long long, kModels> own{};
        long long ownTotal = 0;
        ForEachKeptValue(c.path, kModelColumn, c.range, [&](double v) {
            // Only the nine model numbers count; anything else is not a model.
            for (int m = 1; m <= kModels; ++m) {
                // The comparison is exact: a value such as 3.5 or 0 is counted by no model and
                // stays out of the totals.
                if (v == m) {
                    ++own[static_cast<size_t>(m - 1)];
                    ++ownTotal;
                    break;
                }
            }
        });
        for (int m = 0; m < kModels; ++m)
            summary.modelCounts[static_cast<size_t>(m)] += own[static_cast<size_t>(m)];
        total += ownTotal;
        // A chain without any model value adds no probability row, so there may be fewer rows than
        // chains.
        if (ownTotal > 0) {
            std::array<double, kModels> p{};
            for (int m = 0; m < kModels; ++m)
                p[static_cast<size_t>(m)] = static_cast<double>(own[static_cast<size_t>(m)]) / static_cast<double>(ownTotal);
            summary.chainModelProbabilities.push_back(p);
        }
    }
    if (total == 0)
        return summary;

    double counts[kModels];
    for (int m = 0; m < kModels; ++m)
        counts[m] = static_cast<double>(summary.modelCounts[static_cast<size_t>(m)]);
    // IndexOfMax returns the first maximum, so a tie goes to the lower model number.
    const int best = IndexOfMax(counts, kModels) + 1;
    summary.bestModel = best;

    summary.lines << QStringLiteral("Highest probability model for the influence of factors G1 and G2:")
                  << ModelLine(best) << QStringLiteral(" ") << QStringLiteral("Estimations :");

    // Running means of the four coefficients over the kept rows of the best model.
    double means[4] = {0.0, 0.0, 0.0, 0.0};
    long long n = 0;
    for (const ChainFile& chain : chains) {
        const DataRange& range = chain.range;
        NumberReader in;
        in.open(chain.path);
        long long row = 0;
        // A file that fails to open leaves the reader failed, so its chain adds nothing; a failed
        // read ends that file.
        while (in.good()) {
            double first[4];
            bool ok = true;
            for (int c = 0; c < 4 && ok; ++c)
                ok = in.readDouble(first[c]);
            if (!ok)
                break;
            ++row;
            if (range.keeps(row) && first[kModelColumn - 1] == best) {
                double coefficient[4];
                // The four numbers right after the model column are the coefficients; the rest of
                // each row is skipped below.
                for (int c = 0; c < 4 && ok; ++c)
                    ok = in.readDouble(coefficient[c]);
                if (!ok)
                    break;
                ++n;
                for (int c = 0; c < 4; ++c)
                    means[c] = (static_cast<double>(n - 1) * means[c] + coefficient[c]) / static_cast<double>(n);
            }
            in.skipRestOfLine();
        }
    }
    static_assert(kFirstCoefficientColumn == 5, "the coefficients follow the model column");
    const int code = ModelCode(best);
    for (int c = 0; c < 4; ++c) {
        // Only coefficients in the best model's bit set are printed: model 6 gives the G1 and G2
        // lines. A mean of zero counts as a positive effect.
        if (!(code & kCoefficients[c].bit))
            continue;
        summary.lines << QString::fromLatin1(kCoefficients[c].prefix) + GeneralNumberText(means[c], 4)
                + (means[c] >= 0 ? QStringLiteral(" (positive effect)") : QStringLiteral(" (negative effect)"));
    }

    if (summary.chainModelProbabilities.size() > 1) {
        double spread = 0.0;
        int worst = 1;
        // For each model this is the gap between its highest and lowest chain probability. The
        // largest gap wins, the lower model wins a tie, and with no gap at all model 1 is named.
        for (int m = 0; m < kModels; ++m) {
            double lo = 1.0, hi = 0.0;
            for (const auto& p : summary.chainModelProbabilities) {
                lo = std::min(lo, p[static_cast<size_t>(m)]);
                hi = std::max(hi, p[static_cast<size_t>(m)]);
            }
            if (hi - lo > spread) {
                spread = hi - lo;
                worst = m + 1;
            }
        }
        summary.modelSpread = spread;
        summary.lines << QStringLiteral(" ")
                      << QStringLiteral("%1 chains pooled; their model probabilities differ by up to %2 (model %3).")
                             .arg(summary.chainModelProbabilities.size())
                             .arg(QString::number(spread, 'f', 3))
                             .arg(worst);
    }

    std::vector<double> w = readKept(kWColumn);
    // An F0 run holds w at 1 and never moves it.
    summary.wFixed = !w.empty() && std::all_of(w.begin(), w.end(), [](double v) { return v == 1.0; });
    // The gauge is the midpoint of the narrowest window holding about 5 per cent of w, in per
    // cent, truncated toward zero: a window [0.25, 0.75] gives 50. The clamp before the cast keeps
    // the value inside int, and a non-finite midpoint leaves the gauge untouched.
    if (!w.empty()) {
        std::sort(w.begin(), w.end());
        const Interval window = NarrowestInterval(w, 95);
        const double percent = (window.lower + window.upper) * 100 * 0.5;
        if (std::isfinite(percent))
            summary.gauge = static_cast<int>(std::clamp(std::trunc(percent), -1.0e9, 1.0e9));
    }
    return summary;
}
