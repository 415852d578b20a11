// The front end driving the real engine on a two-source data set.
#include "WindowFixture.h"

#include "Platform/Gauge.h"
#include "Plotwin2/Plotwin2.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextStream>

namespace {

using EndToEnd = WindowFixture;

// Both data files are copied into the work folder before the form is filled. The checks that
// follow the click assume go runs the engine to the end before it returns.
TEST_F(EndToEnd, ARunOfTheEngineIsDoneAndLeavesItsTrace)
{
    for (const char* name : {"source.dat", "mixture.dat"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANTA_SOURCE_DIR "/tests/frontend/Window/data/") + name, workFile(name)));
    // The output folder is given as "out/", so it must exist already; the trace is then looked for
    // at out/runUP.out, which is the out_file name with "UP.out" appended.
    ASSERT_TRUE(QDir(work_.path()).mkdir("out"));

    TForm1& w = window();
    w.prog->setText(QStringLiteral(TRELLIN_PATH));
    w.outdir->setText("out/");
    w.out_file->setText("run");
    w.sample_size->setText("200");
    w.interval->setText("1");
    // With shutdown ticked, a successful run must call the shutdown service exactly once, and
    // FakeShutdown counts those calls.
    w.shutdown->setChecked(true);
    QList<int> gauge;
    // Every value the progress bar takes during the run is recorded, so the loop below can check
    // that the sequence never falls.
    QObject::connect(w.progress, &QProgressBar::valueChanged, [&](int v) { gauge << v; });

    w.go->click();

    EXPECT_TRUE(dialogs_.errors.isEmpty()) << dialogs_.errors.join('|').toStdString();
    EXPECT_TRUE(w.Ldone->text().startsWith("Done !\n")) << w.Ldone->text().toStdString();
    EXPECT_EQ(w.progress->progress(), 100);
    EXPECT_EQ(shutdown_.calls, 1);
    // The gauge only ever rises.
    for (qsizetype i = 1; i < gauge.size(); ++i)
        EXPECT_LE(gauge[i - 1], gauge[i]);

    // One trace line per iteration after the first: iteration, log-likelihood, w, model,
    // four coefficients and the two shares.
    QFile trace(workFile("out/runUP.out"));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly | QIODevice::Text));
    int lines = 0;
    QTextStream in(&trace);
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(' ', Qt::SkipEmptyParts);
        // With a sample size of 200, the count checked after the loop is 199 trace lines, numbered
        // from 1. The two shares in the last fields must sum to 1 within 2e-6, which allows for
        // their printed rounding.
        ASSERT_EQ(fields.size(), 10) << "line " << lines + 1;
        EXPECT_EQ(fields[0].toInt(), lines + 1);
        const double x1 = fields[8].toDouble(), x2 = fields[9].toDouble();
        EXPECT_NEAR(x1 + x2, 1.0, 2e-6);
        ++lines;
    }
    EXPECT_EQ(lines, 199);
    EXPECT_TRUE(QFile::exists(workFile("out/run.art")));
}

// No output folder is set here, so the four chain traces are written to the work folder as
// run_chain1UP.out to run_chain4UP.out, and no plain runUP.out is written.
TEST_F(EndToEnd, FourChainsRunAsOneSetAndPlotTogether)
{
    for (const char* name : {"source.dat", "mixture.dat"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANTA_SOURCE_DIR "/tests/frontend/Window/data/") + name, workFile(name)));

    TForm1& w = window();
    EXPECT_EQ(w.chains->value(), 1);  // a single run unless asked
    w.prog->setText(QStringLiteral(TRELLIN_PATH));
    w.out_file->setText("run");
    w.sample_size->setText("100");
    w.interval->setText("1");
    w.chains->setValue(4);

    w.go->click();

    EXPECT_TRUE(dialogs_.errors.isEmpty()) << dialogs_.errors.join('|').toStdString();
    EXPECT_TRUE(w.Ldone->text().startsWith("Done !\n")) << w.Ldone->text().toStdString();
    EXPECT_EQ(w.progress->progress(), 100);
    for (int k = 1; k <= 4; ++k)
        EXPECT_TRUE(QFile::exists(workFile(QStringLiteral("run_chain%1UP.out").arg(k)))) << k;
    EXPECT_FALSE(QFile::exists(workFile("runUP.out")));

    // Plot opens every chain of the set in one window.
    w.plot->click();
    // The plot window is found as a child of the main window, and its chain file list must hold
    // all four traces.
    TForm3* plot = w.findChild<TForm3*>();
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->ChainFileNames.size(), 4);
    EXPECT_EQ(plot->ChainSeries.size(), 3u);

    // Restore puts the chain count back to its default of one.
    w.RestoreClick();
    EXPECT_EQ(w.chains->value(), 1);
}

TEST_F(EndToEnd, AFullDiskIsShownAsAFailureWithTheEnginesReason)
{
    for (const char* name : {"source.dat", "mixture.dat"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANTA_SOURCE_DIR "/tests/frontend/Window/data/") + name, workFile(name)));
    // Linking the trace name to /dev/full makes the engine's writes fail for lack of space. The
    // one error shown must carry the system's reason, and the gauge must stop short of 100.
    ASSERT_TRUE(QFile::link("/dev/full", workFile("runUP.out")));
    TForm1& w = window();
    w.prog->setText(QStringLiteral(TRELLIN_PATH));
    w.out_file->setText("run");
    w.sample_size->setText("50");
    w.interval->setText("1");

    w.go->click();

    EXPECT_TRUE(w.Ldone->text().startsWith("Failed !\n")) << w.Ldone->text().toStdString();
    ASSERT_EQ(dialogs_.errors.size(), 1);
    EXPECT_TRUE(dialogs_.errors[0].contains("No space left on device")) << dialogs_.errors[0].toStdString();
    EXPECT_LT(w.progress->progress(), 100);
}

// No data is copied here, so the relative name "nowhere.dat" is reported after being resolved
// against the work folder, as workFile gives it.
TEST_F(EndToEnd, AMissingDataFileIsNamedWithItsFullPath)
{
    TForm1& w = window();
    w.prog->setText(QStringLiteral(TRELLIN_PATH));
    w.source->setText("nowhere.dat");
    w.go->click();
    ASSERT_EQ(dialogs_.errors.size(), 1);
    EXPECT_EQ(dialogs_.errors[0], "couldn't open source data file for reading.\n" + workFile("nowhere.dat")
                                      + ": no such file.");
    EXPECT_TRUE(w.Ldone->text().startsWith("Failed !\n"));
}

}  // namespace
