/*
 * Tests the computations behind the plot window's chart without a window. ComputeColumnPlot reads
 * one column of a file over a DataRange (burn-in, burn-out, row count) and returns the points, a
 * bars flag and the column's statistics for a trace, a running mean, a histogram or a density. The
 * DataRangeEdits helpers turn the burn-in and burn-out texts into clamped values, replacement
 * texts and slider positions. Every file is written by TempFiles or taken from the fixtures.
 */
#include "PlotFixtures.h"
#include "Core/ColumnPlot.h"
#include "Plotwin2/DataRangeEdits.h"

#include <gtest/gtest.h>

namespace {

// 1000 rows whose w column (column 3) cycles 0.25, 0.5, 0.75, 0; the range drops the first 100 and
// last 50 rows, so 1000 - 100 - 50 = 850 rows are kept, from i = 101 to i = 950.
TEST(ColumnPlot, TraceAndMeanAgainstPosition)
{
    TempFiles t;
    std::vector<UpRow> rows;
    for (int i = 1; i <= 1000; ++i) {
        UpRow r;
        r.iteration = 25 * i;
        r.w = (i % 4) * 0.25;
        r.x = {0.5, 0.5};
        rows.push_back(r);
    }
    const QString file = t.writeUp("upUP.out", rows);
    const DataRange range{100, 50, 1000};

    const ColumnPlot trace = ComputeColumnPlot(file, 3, range, PlotType::Trace, 30);
    ASSERT_EQ(trace.points.size(), 850);
    EXPECT_EQ(trace.points.front(), QPointF(0, (101 % 4) * 0.25));  // x is the position, not the iteration
    EXPECT_EQ(trace.points.back(), QPointF(849, (950 % 4) * 0.25));
    EXPECT_FALSE(trace.bars);

    const ColumnPlot mean = ComputeColumnPlot(file, 3, range, PlotType::Mean, 30);
    ASSERT_EQ(mean.points.size(), 850);
    // The running mean starts at row 101's 0.25, then averages in row 102's 0.5, and its last
    // point is the mean over all kept rows.
    EXPECT_DOUBLE_EQ(mean.points[0].y(), 0.25);
    EXPECT_DOUBLE_EQ(mean.points[1].y(), (0.25 + 0.5) / 2);
    EXPECT_DOUBLE_EQ(mean.points.back().y(), mean.statistics.mean);
}

// 101 evenly spread values from 0 to 1 in 30 bins: the bins start at the minimum with a step of
// (max - min) / (bins - 1) = 1/29, so the 30th bin starts exactly at the maximum.
TEST(ColumnPlot, HistogramBinsFromMinToMax)
{
    TempFiles t;
    std::vector<double> values;
    for (int i = 0; i <= 100; ++i)
        values.push_back(i / 100.0);
    const QString file = t.writeColumn("c.out", values);
    const ColumnPlot plot = ComputeColumnPlot(file, 1, {0, 0, 101}, PlotType::Histogram, 30);
    ASSERT_TRUE(plot.bars);
    ASSERT_EQ(plot.points.size(), 30);
    EXPECT_EQ(plot.points.front().x(), 0.0);
    EXPECT_NEAR(plot.points[1].x(), 1.0 / 29, 1e-15);
    EXPECT_NEAR(plot.points.back().x(), 1.0, 1e-12);
    // The last bin holds only the maximum.
    EXPECT_EQ(plot.points.back().y(), 1);
    double total = 0;
    for (const QPointF& p : plot.points)
        total += p.y();
    EXPECT_EQ(total, 101);

    // BinCounter used directly: 0.0 lands in bin 0 and 1.0 in bin 29, the same step as above.
    BinCounter bins(0.0, 1.0, 30);
    EXPECT_NEAR(bins.step(), 1.0 / 29, 1e-17);
    bins.add(0.0);
    bins.add(1.0);
    const QList<QPointF> p = bins.points();
    EXPECT_EQ(p[0].y(), 1);
    EXPECT_EQ(p[29].y(), 1);
}

// The density uses 50 bins from -2 to 8, a step of 10/49. Both 0.5 and 0.6 fall in bin 12: (0.5 +
// 2) / (10/49) is about 12.25 and (0.6 + 2) / (10/49) is about 12.74.
TEST(ColumnPlot, DensityHasFiftyPointsFromMinToMax)
{
    TempFiles t;
    const QString file = t.writeColumn("c.out", {-2, 0.5, 0.6, 3, 8});
    const ColumnPlot plot = ComputeColumnPlot(file, 1, {0, 0, 5}, PlotType::Density, 30);
    ASSERT_FALSE(plot.bars);
    ASSERT_EQ(plot.points.size(), 50);
    EXPECT_EQ(plot.points.front(), QPointF(-2, 1));
    EXPECT_NEAR(plot.points.back().x(), 8, 1e-12);
    EXPECT_EQ(plot.points.back().y(), 1);
    // Counts, not densities.
    EXPECT_EQ(plot.points[12].y(), 2);  // 0.5 and 0.6 in [-2 + 12 * 10/49, ...)
}

// With no spread there is no step, so both kinds give a single point at the value, holding every
// row.
TEST(ColumnPlot, EqualValuesGiveOneBarOrPointAtThatValue)
{
    TempFiles t;
    const QString file = t.writeColumn("c.out", {0.25, 0.25, 0.25});
    for (PlotType type : {PlotType::Histogram, PlotType::Density}) {
        const ColumnPlot plot = ComputeColumnPlot(file, 1, {0, 0, 3}, type, 30);
        ASSERT_EQ(plot.points.size(), 1);
        EXPECT_EQ(plot.points[0], QPointF(0.25, 3));
    }
}

// Bin counts are held to between 2 and 200. A requested count of 1 becomes 2, so values 0 to 2
// give a step of 2: 0 and 1 fall in the first bin, and 2 in the second.
TEST(ColumnPlot, UnusableBinCountsUseTwo)
{
    EXPECT_EQ(UsableBinCount(0), 2);
    EXPECT_EQ(UsableBinCount(1), 2);
    EXPECT_EQ(UsableBinCount(30), 30);
    EXPECT_EQ(UsableBinCount(250), 200);
    TempFiles t;
    const QString file = t.writeColumn("c.out", {0, 1, 2});
    const ColumnPlot plot = ComputeColumnPlot(file, 1, {0, 0, 3}, PlotType::Histogram, 1);
    ASSERT_EQ(plot.points.size(), 2);
    EXPECT_EQ(plot.points[0], QPointF(0, 2));  // step 2: 0 and 1 share the first bin
    EXPECT_EQ(plot.points[1], QPointF(2, 1));
}

// An unreadable file and column 0 both give no points rather than an error.
TEST(ColumnPlot, MissingFileOrNoColumnGivesAnEmptyPlot)
{
    EXPECT_TRUE(ComputeColumnPlot("/nonexistent/x.out", 1, {0, 0, 5}, PlotType::Trace, 30).points.isEmpty());
    EXPECT_TRUE(ComputeColumnPlot(FixturePath("up3.out"), 0, {0, 0, 10}, PlotType::Trace, 30).points.isEmpty());
}

// Each case is the edited text, the other edge's text and the row count. The value is held between
// 0 and rows - other - 2, so two rows always stay. The slider is the value's whole per cent of the
// rows: 998 of 1000 is 99. The text is replaced only when it was clamped.
TEST(DataRangeEdits, ClampingTheBurnTexts)
{
    struct Case {
        const char* own;
        const char* other;
        long long rows;
        long long value;
        const char* text;  // nullptr: the text stays
        int slider;
    };
    const Case cases[] = {
        {"100", "0", 1000, 100, nullptr, 10},
        {"2000", "0", 1000, 998, "998", 99},   // 999 first, then 1000 - 0 - 2
        {"999", "0", 1000, 998, "998", 99},
        {"998", "0", 1000, 998, nullptr, 99},
        {"600", "500", 1000, 498, "498", 49},
        {"", "0", 1000, 0, nullptr, 0},
        {"7", "0", 0, 0, "0", 0},              // no rows: nothing to divide by, slider stays at 0
        {"0", "0", 1, 0, nullptr, 0},          // never below 0
        {"10", "500", 100, 0, "0", 0},         // a burn-out left from a longer file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.own) + " / " + c.other);
        const BurnEdit e = ClampBurn(QString::fromLatin1(c.own), QString::fromLatin1(c.other), c.rows);
        EXPECT_EQ(e.value, c.value);
        if (c.text)
            EXPECT_EQ(e.text.value_or("(unchanged)"), QString::fromLatin1(c.text));
        else
            EXPECT_FALSE(e.text.has_value());
        EXPECT_EQ(e.sliderPosition, c.slider);
    }
}

// The slider's per cent becomes a row count rounded up: 1 % of 150 rows is 1.5, shown as "2". With
// no rows, the count is always "0".
TEST(DataRangeEdits, SliderToTextRoundsUp)
{
    EXPECT_EQ(BurnTextForSlider(50, 1000), "500");
    EXPECT_EQ(BurnTextForSlider(1, 150), "2");
    EXPECT_EQ(BurnTextForSlider(0, 150), "0");
    EXPECT_EQ(BurnTextForSlider(33, 0), "0");
}

// An empty text and a 20-digit number both give no value, not 0.
TEST(DataRangeEdits, WholeNumbers)
{
    EXPECT_EQ(WholeNumber("120"), 120);
    EXPECT_FALSE(WholeNumber("").has_value());
    EXPECT_FALSE(WholeNumber("99999999999999999999").has_value());
}

}  // namespace
