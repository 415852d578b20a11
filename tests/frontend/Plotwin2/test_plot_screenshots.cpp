// The documentation's pictures of the plot window, taken from a real window when asked:
//
//   xvfb-run -a env QT_QPA_PLATFORM=xcb ORVANTA_PLOT_SCREENSHOTS=docs ORVANTA_PLOT_FILE=outputUP.out
//       test_frontend_Plotwin2 --gtest_filter=PlotScreenshots.*
//
// writes plot-trace.png, plot-histogram.png and plot-summary.png; with
// ORVANTA_PLOT_CHAINS=chain1UP.out:chain2UP.out:... also plot-chains.png and
// plot-chains-summary.png of those chains with plot-models.png (their model probabilities), and with ORVANTA_PLOT_F0=runUP.out (an F0 run)
// plot-f0-summary.png; skipped otherwise. Take them on a 1366x768 screen:
//   xvfb-run -a -s "-screen 0 1366x768x24" env QT_QPA_PLATFORM=xcb ...
#include "FakePlotServices.h"
#include "Plotwin2/Plotwin2.h"

#include <QComboBox>
#include <QDir>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void Settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(60);
    }
}

TEST(PlotScreenshots, OfATraceAHistogramAndTheSummary)
{
    const QString folder = qEnvironmentVariable("ORVANTA_PLOT_SCREENSHOTS");
    const QString file = qEnvironmentVariable("ORVANTA_PLOT_FILE");
    if (folder.isEmpty() || file.isEmpty())
        GTEST_SKIP() << "set ORVANTA_PLOT_SCREENSHOTS and ORVANTA_PLOT_FILE to take the pictures";
    FakePlotDialogs dialogs;
    FakePrinter printer;
    TForm3 w(file, nullptr, dialogs, &printer);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The mating tendency w: the column with the most telling trace.
    w.xi->setCurrentIndex(2);
    w.xiChange();
    Settle();
    const QDir out(folder);
    EXPECT_TRUE(w.grab().save(out.filePath("plot-trace.png")));
    w.histo->setChecked(true);
    Settle();
    EXPECT_TRUE(w.grab().save(out.filePath("plot-histogram.png")));
    w.Pages->setCurrentWidget(w.Summary);
    Settle();
    EXPECT_TRUE(w.grab().save(out.filePath("plot-summary.png")));
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST(PlotScreenshots, OfSeveralChains)
{
    const QString folder = qEnvironmentVariable("ORVANTA_PLOT_SCREENSHOTS");
    const QStringList files = qEnvironmentVariable("ORVANTA_PLOT_CHAINS").split(':', Qt::SkipEmptyParts);
    if (folder.isEmpty() || files.isEmpty())
        GTEST_SKIP() << "set ORVANTA_PLOT_SCREENSHOTS and ORVANTA_PLOT_CHAINS to take the pictures";
    FakePlotDialogs dialogs;
    FakePrinter printer;
    TForm3 w(files, nullptr, dialogs, &printer);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    Settle();  // the first share
    const QDir out(folder);
    EXPECT_TRUE(w.grab().save(out.filePath("plot-chains.png")));
    w.Pages->setCurrentWidget(w.Summary);
    Settle();
    EXPECT_TRUE(w.grab().save(out.filePath("plot-chains-summary.png")));
    EXPECT_TRUE(w.Chart3->grab().save(out.filePath("plot-models.png")));
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST(PlotScreenshots, OfAnF0Summary)
{
    const QString folder = qEnvironmentVariable("ORVANTA_PLOT_SCREENSHOTS");
    const QString file = qEnvironmentVariable("ORVANTA_PLOT_F0");
    if (folder.isEmpty() || file.isEmpty())
        GTEST_SKIP() << "set ORVANTA_PLOT_SCREENSHOTS and ORVANTA_PLOT_F0 to take the picture";
    FakePlotDialogs dialogs;
    FakePrinter printer;
    TForm3 w(file, nullptr, dialogs, &printer);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.Pages->setCurrentWidget(w.Summary);
    Settle();
    EXPECT_TRUE(w.grab().save(QDir(folder).filePath("plot-f0-summary.png")));
}

}  // namespace
