// The plot window on several chains of one run: traces overlaid, the rest pooled, and the
// convergence figures beside the statistics.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QPlainTextEdit>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "FakePlotServices.h"
#include "PlotFixtures.h"
#include "Plotwin2/Plotwin2.h"
#include "Plotwin2/RedGauge.h"
#include "Core/Summary.h"
#include "diagnose/Convergence.h"

namespace {

QString Chain(int k)
{
    return QStringLiteral(ORVANTA_SOURCE_DIR "/tests/tools/diagnose/data/chain%1UP.out").arg(k);
}

// A figure the posterior package computed for the fixture chains (tests/tools/diagnose/data).
double Expected(const char* table, const std::string& variable, const std::string& column)
{
    std::ifstream in(std::string(ORVANTA_SOURCE_DIR "/tests/tools/diagnose/data/") + table);
    std::string line, field;
    std::getline(in, line);
    std::vector<std::string> header;
    std::istringstream h(line);
    while (std::getline(h, field, '\t'))
        header.push_back(field);
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::vector<std::string> fields;
        while (std::getline(row, field, '\t'))
            fields.push_back(field);
        if (fields[0] != variable)
            continue;
        for (size_t c = 0; c < header.size(); ++c)
            if (header[c] == column)
                return std::stod(fields[c]);
    }
    return NAN;
}

class ChainsView : public ::testing::Test {
protected:
    TForm3& open(const QStringList& paths)
    {
        window_ = std::make_unique<TForm3>(paths, nullptr, dialogs_, &printer_);
        return *window_;
    }
    FakePlotDialogs dialogs_;
    FakePrinter printer_;
    std::unique_ptr<TForm3> window_;
};

}  // namespace

TEST_F(ChainsView, FourChainsOverlaidWithPooledStatisticsAndTheirConvergence)
{
    TForm3& w = open({Chain(1), Chain(2), Chain(3), Chain(4)});
    EXPECT_EQ(w.windowTitle(), "Plot: " + Chain(1) + " and 3 more chains");
    ASSERT_EQ(w.xi->currentIndex(), 8);  // x1
    // Each chain's trace in its own series and colour.
    EXPECT_EQ(w.Serie->count(), 149);
    ASSERT_EQ(w.ChainSeries.size(), 3u);
    for (LineSeries* s : w.ChainSeries) {
        EXPECT_TRUE(s->isActive());
        EXPECT_EQ(s->count(), 149);
        EXPECT_NE(s->color(), w.Serie->color());
    }
    EXPECT_NE(w.ChainSeries[0]->points(), w.Serie->points());
    // Statistics of the four chains pooled; R-hat and ESS as the posterior package gives them.
    const double mean = Expected("expected_four.tsv", "x_1", "mean");
    EXPECT_NEAR(w.m->text().toDouble(), mean, 1e-4 * std::fabs(mean));
    EXPECT_EQ(w.rhat->text(), QString::number(Expected("expected_four.tsv", "x_1", "rhat"), 'f', 3));
    EXPECT_NEAR(w.essBulk->text().toDouble(), Expected("expected_four.tsv", "x_1", "ess_bulk"), 1.0);
    EXPECT_NEAR(w.essTail->text().toDouble(), Expected("expected_four.tsv", "x_1", "ess_tail"), 1.0);
    EXPECT_FALSE(w.mcse->text().isEmpty());
    EXPECT_TRUE(w.ETI->text().startsWith("["));
    // These short chains fall short: the figures say so.
    EXPECT_TRUE(w.essBulk->property("short").toBool());
    EXPECT_FALSE(w.essBulk->toolTip().isEmpty());

    // The histogram pools every chain's draws.
    w.histo->setChecked(true);
    double total = 0;
    for (const QPointF& p : w.histogram->points())
        total += p.y();
    EXPECT_EQ(total, 4 * 149);
    for (LineSeries* s : w.ChainSeries)
        EXPECT_FALSE(s->isActive());
}

TEST_F(ChainsView, OneChainShowsItsSplitRhatAndEss)
{
    TForm3& w = open({Chain(1)});
    EXPECT_TRUE(w.ChainSeries.empty());
    EXPECT_EQ(w.rhat->text(), QString::number(Expected("expected_single.tsv", "x_1", "rhat"), 'f', 3));
    EXPECT_NEAR(w.essBulk->text().toDouble(), Expected("expected_single.tsv", "x_1", "ess_bulk"), 1.0);
    w.xi->setCurrentIndex(1);  // the log-likelihood
    w.xiChange();
    EXPECT_EQ(w.rhat->text(), QString::number(Expected("expected_single.tsv", "loglik", "rhat"), 'f', 3));
}

TEST_F(ChainsView, SummaryPoolsTheChainsAndShowsTheirModelSpread)
{
    TForm3& w = open({Chain(1), Chain(2), Chain(3), Chain(4)});
    const QString text = w.mModel->toPlainText();
    EXPECT_TRUE(text.contains("4 chains pooled; their model probabilities differ by up to")) << text.toStdString();
    double total = 0;
    for (int m = 0; m < w.model->count(); ++m)
        total += w.model->points()[m].y();
    EXPECT_NEAR(total, 1.0, 1e-12);
    EXPECT_NEAR(w.model->y(1), Expected("expected_four.tsv", "model_2", "mean"), 1e-12);  // pooled
    // The pooled shares are the pooled means of the traces.
    ASSERT_EQ(w.pie->count(), 6);
    const double x1 = Expected("expected_four.tsv", "x_1", "mean");
    EXPECT_NEAR(w.pie->value(0), x1, 1e-9);
    // A single chain's Summary says nothing of chains.
    TForm3& one = open({Chain(1)});
    EXPECT_FALSE(one.mModel->toPlainText().contains("chains pooled"));
}

TEST_F(ChainsView, OpenTakesSeveralFilesAsTheChainsOfARun)
{
    TForm3& w = open({Chain(1)});
    dialogs_.openManyToReturn = {Chain(2), Chain(3)};
    w.OpenClick();
    EXPECT_EQ(w.ChainFileNames, (QStringList{Chain(2), Chain(3)}));
    EXPECT_EQ(w.DataFileName, Chain(2));
    ASSERT_EQ(w.ChainSeries.size(), 1u);
    EXPECT_TRUE(w.ChainSeries[0]->isActive());
    EXPECT_TRUE(w.mModel->toPlainText().contains("2 chains pooled"));
}

TEST_F(ChainsView, AFifoOrFolderIsRefusedAtOnceNamingIt)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifoUP.out");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    TForm3& w = open({fifo});  // would block for ever if the reader opened it
    ASSERT_EQ(dialogs_.errors.size(), 1);
    EXPECT_EQ(dialogs_.errors[0], fifo + " is not a regular file, not a data file.");
    dialogs_.openManyToReturn = {dir.path()};
    w.OpenClick();
    ASSERT_EQ(dialogs_.errors.size(), 2);
    EXPECT_EQ(dialogs_.errors[1], dir.path() + " is a directory, not a data file.");
}

TEST_F(ChainsView, FilesOfDifferentRunsAreNotPooled)
{
    // A trace of another data set (three shares, not six) among the chains: named, and left out.
    QTemporaryDir dir;
    TempFiles files;
    const QString other = files.writeUp("otherUP.out", {UpRow{10, -5.0, 0.5, 1, {}, {0.2, 0.3, 0.5}}});
    TForm3& w = open({Chain(1), other});
    ASSERT_EQ(dialogs_.errors.size(), 1);
    EXPECT_TRUE(dialogs_.errors[0].contains("these are not chains of one run")) << dialogs_.errors[0].toStdString();
    EXPECT_EQ(w.ChainFileNames, QStringList{Chain(1)});
    EXPECT_TRUE(w.ChainSeries.empty());
    EXPECT_EQ(w.Serie->count(), 149);
}

TEST_F(ChainsView, ModelChartReadsAsProbabilityAndAnF0RunSaysWIsNotEstimated)
{
    TempFiles files;
    std::vector<UpRow> rows;
    for (int i = 1; i <= 40; ++i)
        rows.push_back(UpRow{i, -50.0, 1.0, i <= 10 ? 2 : 6, {}, {0.25, 0.75}});  // F0: w held at 1
    TForm3& w = open({files.writeUp("f0UP.out", rows)});
    ASSERT_EQ(w.model->count(), 9);
    EXPECT_DOUBLE_EQ(w.model->y(1), 0.25);
    EXPECT_DOUBLE_EQ(w.model->y(5), 0.75);
    EXPECT_EQ(w.model->markText(5), "75 %");  // the percentage marks stay
    w.Chart3->sync();
    EXPECT_LE(w.Chart3->axisRange(Qt::Vertical).second, 1.0);
    EXPECT_EQ(w.wgauge->note(), "w not estimated (F0 run)");

    // An F1 run's w is estimated: its mode in per cent, no note.
    for (UpRow& r : rows)
        r.w = 0.3;
    TForm3& f1 = open({files.writeUp("f1UP.out", rows)});
    EXPECT_TRUE(f1.wgauge->note().isEmpty());
    EXPECT_EQ(f1.wgauge->progress(), 30);
}

TEST_F(ChainsView, AFileOfNoKnownKindIsShownAsNumbersWithoutASummary)
{
    TempFiles files;
    const QString notes = files.write("notes.out", "1 -2 3\n4 -5 6\n");
    TForm3& w = open({notes});
    ASSERT_EQ(dialogs_.errors.size(), 1);
    EXPECT_TRUE(dialogs_.errors[0].contains("is not a file of the kind chosen")) << dialogs_.errors[0].toStdString();
    EXPECT_TRUE(w.none->isChecked());
    EXPECT_EQ(w.pie->count(), 0);
    EXPECT_EQ(w.Serie->count(), 2);
}

TEST_F(ChainsView, SourceLabelsNameTheSharesAndSmallSharesAreListedNotMarked)
{
    // The cattle import's labels beside the trace: PREFIX_labels.txt, PREFIX without "_chainK".
    TempFiles files;
    std::vector<UpRow> rows;
    for (int i = 1; i <= 20; ++i)
        rows.push_back(UpRow{i, -50.0, 0.1, 6, {}, {0.62, 0.33, 0.04, 0.006, 0.004}});
    const QString trace = files.writeUp("cattle_chain1UP.out", rows);
    files.write("cattle_labels.txt", "Zebu\nSomba\nNDama\nLagunaire\nSalers\n");
    TForm3& w = open({trace});
    EXPECT_EQ(w.SourceNames, (QStringList{"Zebu", "Somba", "NDama", "Lagunaire", "Salers"}));
    EXPECT_EQ(w.xi->itemText(8), "x1 (Zebu)");
    ASSERT_EQ(w.pie->count(), 5);
    EXPECT_EQ(w.pie->label(0), "Zebu: ");
    EXPECT_EQ(w.hpdis->count(), 5);
    // Marks only for shares of 2 % and more; the others are listed under the pie.
    EXPECT_TRUE(w.pie->markShown(2));
    EXPECT_FALSE(w.pie->markShown(3));
    EXPECT_FALSE(w.pie->markShown(4));
    EXPECT_EQ(w.smallShares->text(), "Under 2 %: Lagunaire 0.6 %, Salers 0.4 %");

    // A labels file of the wrong length is no labels file: "Pop. k" as before.
    files.write("cattle_labels.txt", "Zebu\nSomba\n");
    TForm3& plain = open({trace});
    EXPECT_TRUE(plain.SourceNames.isEmpty());
    EXPECT_EQ(plain.pie->label(0), "Pop. 1: ");
    EXPECT_EQ(plain.xi->itemText(8), "x1");
}
