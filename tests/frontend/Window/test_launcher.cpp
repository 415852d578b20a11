/*
 * Drives the set-up window's Start, Stop, close and Plot actions from end to end. Launcher writes
 * small shell scripts into the work folder to act as engines. It presses Start through run(),
 * which returns only once the click's run is over, and reaches into a run in progress with timers
 * from duringRun and atGauge. dialogs_, shutdown_ and enginesMade_, inherited from WindowFixture,
 * record what the window asked, reported and started. ScriptedEngine replaces the process with a
 * scripted pipe, so ScriptedLauncher can check read sizes, wait times and failure reports exactly,
 * while the plot tests write trace files and count the TForm3 windows a press creates.
 */
#include "WindowFixture.h"

#include "Platform/Gauge.h"
#include "Platform/ChartSeries.h"
#include "Plotwin2/Plotwin2.h"
#include "Core/RunConfiguration.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest/QTest>

#include <cstring>
#include <deque>
#include <functional>

namespace {

// The two questions differ in their leading blanks and their wording, so an exact list comparison
// tells a Stop confirmation apart from a close confirmation.
const char* const kStopQuestion = "      Are you sure ?\n The program is still running...";
const char* const kCloseQuestion = "Are you sure ?\n The program is running...";

class Launcher : public WindowFixture {
protected:
    // A shell script standing in for the engine, in the current directory.
    QString engine(const QByteArray& body, const QString& name = "engine")
    {
        QFile f(workFile(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The shebang line lets the system run the body with /bin/sh once the file is made
        // executable below.
        f.write("#!/bin/sh\n" + body);
        f.close();
        // The window can start the file only with this owner execute bit;
        // AProgramThatCannotBeStartedIsReported relies on a file that lacks it.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return f.fileName();
    }

    // Every value the gauge takes from now on.
    QList<int>& recordGauge()
    {
        // Each call adds another connection, so calling it twice in one test would record every
        // value twice into the same gauge_.
        QObject::connect(window().progress, &QProgressBar::valueChanged, [this](int v) { gauge_ << v; });
        return gauge_;
    }

    // Runs `action` once, from inside the polling loop, as soon as `ready` holds during a run.
    void duringRun(std::function<bool()> ready, std::function<void()> action)
    {
        // The timer is parented to the window, so it is destroyed with the window even if ready
        // never holds. It fires only while an event loop runs, which during run() means inside the
        // Start click.
        auto* timer = new QTimer(&window());
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [this, timer, ready, action] {
            if (window().running() && ready()) {
                // The timer is stopped before action runs because action may click Stop or close
                // and so open a nested loop. In that loop a still-running timer would call action
                // a second time.
                timer->stop();
                action();
            }
        });
        timer->start();
    }

    void atGauge(int value, std::function<void()> action)
    {
        // For example, atGauge(5, a) calls a on the first 5 ms tick at which a run is going and
        // the gauge reads 5 or more. With 0 it fires on the first tick of any run.
        duringRun([this, value] { return window().progress->progress() >= value; }, action);
    }

    // Presses Start and returns once the run is over, with its length in milliseconds.
    qint64 run()
    {
        QElapsedTimer t;
        t.start();
        // click() returns only after the run has ended, so the elapsed time covers the whole run.
        // Tests bound it below 10000 ms for engines that would otherwise sleep 30 s.
        window().go->click();
        return t.elapsed();
    }

    QByteArray readWork(const QString& name)
    {
        QFile f(workFile(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        return f.readAll();
    }
    void writeWork(const QString& name, const QByteArray& text)
    {
        QFile f(workFile(name));
        // ASSERT in a void helper returns from the helper only; the test is marked failed but
        // carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
        f.write(text);
    }

    // Filled by the connection made in recordGauge and handed out by reference.
    QList<int> gauge_;
};

// Matches an elapsed time under ten seconds at the end of the outcome label: "Done !", a line
// break, then for example 0h0m1s.
const QRegularExpression kElapsed(QStringLiteral("\n0h0m[0-9]s$"));

TEST_F(Launcher, ProgressChunksDriveTheGaugeUntilTheRunIsDone)
{
    TForm1& w = window();
    // The sleeps split the output into three chunks: "0 ", "12 13 " and "100". The copy made at
    // start keeps the configuration file exactly as the engine found it.
    w.prog->setText(engine("cp inival.dat seen.dat\n"
                           "printf '0 '\nsleep 0.3\nprintf '12 13 '\nsleep 0.3\nprintf '100\\n'\n"));
    QList<int>& gauge = recordGauge();
    QString captionDuringRun;
    // Reads the caption on the first tick of the run, while the engine is still going.
    atGauge(0, [&] { captionDuringRun = w.go->text(); });

    run();

    EXPECT_EQ(captionDuringRun, "Stop");
    EXPECT_EQ(w.go->text(), "Start");
    EXPECT_TRUE(w.Ldone->text().startsWith("Done !\n")) << w.Ldone->text().toStdString();
    EXPECT_TRUE(kElapsed.match(w.Ldone->text()).hasMatch()) << w.Ldone->text().toStdString();
    EXPECT_EQ(w.progress->progress(), 100);
    EXPECT_TRUE(gauge.contains(12));
    EXPECT_FALSE(gauge.contains(13));  // a chunk's first number only
    EXPECT_LT(gauge.indexOf(12), gauge.lastIndexOf(100));
    EXPECT_TRUE(dialogs_.errors.isEmpty()) << dialogs_.errors.join('|').toStdString();
    EXPECT_EQ(shutdown_.calls, 0);  // the box is not checked
    // The configuration was complete when the engine started.
    QString error;
    EXPECT_EQ(readWork("seen.dat"), composeConfiguration(w.settings(), &error));
}

TEST_F(Launcher, ACompletedRunWithTheBoxCheckedAsksForTheShutdownOnce)
{
    TForm1& w = window();
    // No sleeps, so these may arrive as one chunk; only the end state and the shutdown count are
    // checked.
    w.prog->setText(engine("printf '0 50 '\nprintf '100\\n'\n"));
    w.shutdown->setChecked(true);
    run();
    EXPECT_TRUE(w.Ldone->text().startsWith("Done !\n"));
    EXPECT_EQ(shutdown_.calls, 1);
}

TEST_F(Launcher, AnEngineErrorIsAFailureWithTheEnginesMessage)
{
    TForm1& w = window();
    w.prog->setText(engine("printf '0 '\nsleep 0.2\nprintf '12 '\nsleep 0.2\n"
                           "printf \"couldn't open source data file for reading.\\n\"\nexit 1\n"));
    // The box is checked so that a zero shutdown count shows a failed run does not ask for one.
    w.shutdown->setChecked(true);
    QList<int>& gauge = recordGauge();
    run();
    EXPECT_TRUE(w.Ldone->text().startsWith("Failed !\n")) << w.Ldone->text().toStdString();
    EXPECT_TRUE(kElapsed.match(w.Ldone->text()).hasMatch());
    ASSERT_EQ(dialogs_.errors.size(), 1);
    // The engine's words, and the path it was given with why it fails.
    EXPECT_EQ(dialogs_.errors[0], "couldn't open source data file for reading.\n" + workFile(w.source->text())
                                      + ": no such file.");
    EXPECT_TRUE(gauge.contains(12));
    EXPECT_EQ(w.progress->progress(), 0);  // the message chunk reads as 0, and no 100 follows
    EXPECT_EQ(shutdown_.calls, 0);
    EXPECT_EQ(w.go->text(), "Start");
}

TEST_F(Launcher, WhatTheEngineWritesJustBeforeItEndsIsNeverLost)
{
    TForm1& w = window();
    w.prog->setText(engine("sleep 0.1\nprintf '0 41 model not allowed.\\n'\nexit 1\n"));
    // The words and the exit come back to back. Repeating five times catches a run that ends
    // before its last output is read, which may happen on only some runs.
    for (int i = 0; i < 5; ++i) {
        dialogs_.errors.clear();
        run();
        ASSERT_EQ(dialogs_.errors.size(), 1) << "run " << i;
        // The two leading numbers are stripped, leaving only the words without their newline.
        EXPECT_EQ(dialogs_.errors[0], "model not allowed.") << "run " << i;
    }
}

TEST_F(Launcher, AFailureWithoutWordsReportsTheExitStatus)
{
    TForm1& w = window();
    // Only numbers are written before exit 3, so the report has to fall back on the status.
    w.prog->setText(engine("printf '0 1 2 '\nexit 3\n"));
    run();
    EXPECT_TRUE(w.Ldone->text().startsWith("Failed !\n"));
    EXPECT_EQ(dialogs_.errors, QStringList{"The engine stopped with exit status 3."});
}

TEST_F(Launcher, StopConfirmedEndsTheEngineAsAborted)
{
    TForm1& w = window();
    // The engine sleeps 30 s after reporting 5, so the run can end quickly only if Stop ends the
    // engine.
    w.prog->setText(engine("printf '0 '\nsleep 0.1\nprintf '5 '\nsleep 30\n"));
    w.shutdown->setChecked(true);
    // One answer for the single Stop question; a second question would have no answer queued.
    dialogs_.answers = {true};
    atGauge(5, [&] { w.go->click(); });  // the nested click reads "Stop"

    const qint64 took = run();

    EXPECT_EQ(dialogs_.confirmations, QStringList{kStopQuestion});
    EXPECT_TRUE(w.Ldone->text().startsWith("Aborted !\n")) << w.Ldone->text().toStdString();
    EXPECT_TRUE(kElapsed.match(w.Ldone->text()).hasMatch());
    EXPECT_EQ(w.progress->progress(), 5);  // left where it was
    EXPECT_EQ(shutdown_.calls, 0);
    EXPECT_TRUE(dialogs_.errors.isEmpty());
    EXPECT_EQ(w.go->text(), "Start");
    EXPECT_LT(took, 10000);
}

TEST_F(Launcher, ARunThatEndsWhileTheStopQuestionIsOpenKeepsItsTrueOutcome)
{
    TForm1& w = window();
    w.prog->setText(engine("printf '0 '\nsleep 0.2\nprintf '50 '\nsleep 0.3\nprintf '100\\n'\n"));
    w.shutdown->setChecked(true);
    QList<int>& gauge = recordGauge();
    // The user takes a second to answer; meanwhile the engine finishes. The late "yes" must
    // not turn a complete run into an aborted one, and the gauge follows the engine throughout.
    bool endedWhileOpen = false;
    // Runs while the Stop question is open. It waits up to 3 s for the engine to finish, then 200
    // ms more for the end to be taken in, and records whether the run was over before the answer.
    dialogs_.whileConfirming = [&] {
        (void)QTest::qWaitFor([&] { return w.progress->progress() == 100 || !w.running(); }, 3000);
        QTest::qWait(200);
        endedWhileOpen = w.go->text() == "Start" || w.progress->progress() == 100;
    };
    dialogs_.answers = {true};
    // Presses Stop on the first tick of the run, so the question is open for almost the whole run.
    atGauge(0, [&] { w.go->click(); });

    run();

    EXPECT_EQ(dialogs_.confirmations, QStringList{kStopQuestion});
    EXPECT_TRUE(endedWhileOpen);
    EXPECT_TRUE(gauge.contains(50));
    EXPECT_TRUE(w.Ldone->text().startsWith("Done !\n")) << w.Ldone->text().toStdString();
    EXPECT_EQ(w.progress->progress(), 100);
    EXPECT_EQ(shutdown_.calls, 1);  // a complete run, so the shutdown box counts
    EXPECT_EQ(w.go->text(), "Start");
}

TEST_F(Launcher, ReplacingEarlierOutputFilesIsAskedFirst)
{
    TForm1& w = window();
    // The engine overwrites the earlier output file, so "new" in it proves this engine ran.
    w.prog->setText(engine("printf 'new' > outputUP.out\nprintf '0 100\\n'\n"));
    writeWork("outputUP.out", "earlier results");
    writeWork("inival.dat", "earlier configuration");
    // The question names the prefix followed by an ellipsis, and the work folder.
    const QString question = "Output files output\u2026 exist in " + work_.path() + ". Replace them?";

    // No: nothing runs and nothing changes.
    dialogs_.answers = {false};
    run();
    EXPECT_EQ(dialogs_.confirmations, QStringList{question});
    EXPECT_EQ(enginesMade_, 0);
    EXPECT_EQ(readWork("outputUP.out"), "earlier results");
    // inival.dat is unchanged, which shows the question comes before the configuration is written.
    EXPECT_EQ(readWork("inival.dat"), "earlier configuration");

    // Yes: the run goes ahead.
    dialogs_.answers = {true};
    run();
    // Asked again because outputUP.out still exists before the second run.
    EXPECT_EQ(dialogs_.confirmations.size(), 2);
    EXPECT_EQ(enginesMade_, 1);
    EXPECT_EQ(readWork("outputUP.out"), "new");
    EXPECT_TRUE(w.Ldone->text().startsWith("Done !\n"));
}

TEST_F(Launcher, StopCancelledLetsTheRunFinish)
{
    TForm1& w = window();
    w.prog->setText(engine("printf '0 '\nsleep 0.2\nprintf '12 13 '\nsleep 0.4\nprintf '100\\n'\n"));
    w.shutdown->setChecked(true);
    dialogs_.answers = {false};
    QString captionAfterCancel;
    // At 12 the user presses Stop and answers no; the caption must still read "Stop" and the run
    // goes on.
    atGauge(12, [&] {
        w.go->click();
        captionAfterCancel = w.go->text();
    });
    run();
    EXPECT_EQ(dialogs_.confirmations, QStringList{kStopQuestion});
    EXPECT_EQ(captionAfterCancel, "Stop");
    EXPECT_TRUE(w.Ldone->text().startsWith("Done !\n"));
    EXPECT_EQ(w.progress->progress(), 100);
    EXPECT_EQ(shutdown_.calls, 1);
}

TEST_F(Launcher, ClosingDuringARunAsksAndThenEndsTheEngine)
{
    TForm1& w = window();
    w.show();
    w.prog->setText(engine("printf '0 '\nsleep 0.1\nprintf '5 '\nsleep 30\n"));
    w.shutdown->setChecked(true);
    // The first close is refused and the second accepted, each after the same close question.
    dialogs_.answers = {false, true};
    bool closedFirst = true;
    bool visibleAfterCancel = false;
    atGauge(5, [&] {
        // close() returns false when the question is answered no, and the run keeps going.
        closedFirst = w.close();
        visibleAfterCancel = w.isVisible() && w.running();
        w.close();
    });
    const qint64 took = run();
    EXPECT_FALSE(closedFirst);
    EXPECT_TRUE(visibleAfterCancel);
    EXPECT_EQ(dialogs_.confirmations, (QStringList{kCloseQuestion, kCloseQuestion}));
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.Ldone->text().startsWith("Aborted !\n"));
    EXPECT_EQ(shutdown_.calls, 0);
    EXPECT_LT(took, 10000);
}

TEST_F(Launcher, ClosingWhenIdleAsksNothing)
{
    TForm1& w = window();
    w.show();
    // While idle, close() succeeds without any question.
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(dialogs_.confirmations.isEmpty());
}

TEST_F(Launcher, AProgramThatCannotBeStartedIsReported)
{
    TForm1& w = window();
    QFile plain(workFile("notexecutable"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Three cases: an empty name, an absolute path to nothing, and a name relative to the current
    // folder for a file without execute permission.
    for (const QString& prog : {QString(), workFile("missing"), QString("notexecutable")}) {
        dialogs_.errors.clear();
        w.prog->setText(prog);
        // Set before each run, so that an empty label afterwards shows a failed start clears it.
        w.Ldone->setText("earlier");
        run();
        // The program named with its full path and the system's reason.
        ASSERT_EQ(dialogs_.errors.size(), 1) << prog.toStdString();
        const QString expected = prog.isEmpty() ? QStringLiteral("Can't execute command: the program name is empty.")
                                                : QStringLiteral("Can't execute command %1: ").arg(workFile(prog));
        EXPECT_TRUE(dialogs_.errors[0].startsWith(expected)) << dialogs_.errors[0].toStdString();
        if (!prog.isEmpty()) {
            // A path starting with / is the missing file; the relative name exists but cannot be
            // executed.
            EXPECT_TRUE(dialogs_.errors[0].contains(prog.startsWith('/') ? "No such file" : "Permission denied"))
                << dialogs_.errors[0].toStdString();
        }
        EXPECT_EQ(w.go->text(), "Start");
        EXPECT_EQ(w.Ldone->text(), "");  // no stale outcome under the message
        EXPECT_FALSE(w.running());
    }
}

TEST_F(Launcher, AfterRestoreStartWritesTheDefaultConfiguration)
{
    TForm1& w = window();
    w.sample_size->setText("1");
    w.epsilon_w->setText("0.9");
    w.sigmap->setText("3");
    w.MCMC->setChecked(true);
    w.model->setCurrentIndex(5);
    w.out_file->setText("other");
    // Restore leaves outdir alone, so it is set afterwards to match the reference file. An empty
    // program name still lets inival.dat be written before the start fails.
    w.RestoreClick();
    w.outdir->setText("results/");
    w.prog->setText(QString());
    run();
    QFile reference(QStringLiteral(ORVANTA_SOURCE_DIR "/tests/frontend/Window/data/inival_default.dat"));
    ASSERT_TRUE(reference.open(QIODevice::ReadOnly));
    EXPECT_EQ(readWork("inival.dat"), reference.readAll());
}

TEST_F(Launcher, ABadNumberStopsTheStartBeforeAnythingIsWritten)
{
    TForm1& w = window();
    QFile earlier(workFile("inival.dat"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("previous");
    earlier.close();
    w.prog->setText(engine("printf '100\\n'\n"));
    // Only the first bad field is reported. sigmap is checked before seed1, so one message appears
    // and inival.dat keeps "previous".
    w.sigmap->setText("1.2.3");
    w.seed1->clear();  // a later bad field
    run();
    EXPECT_EQ(dialogs_.errors, QStringList{"Variance for loglinear model for mu: '1.2.3' is not a valid floating point value."});
    EXPECT_EQ(readWork("inival.dat"), "previous");
    EXPECT_EQ(enginesMade_, 0);
    EXPECT_EQ(w.go->text(), "Start");
}

TEST_F(Launcher, AConfigurationFileThatCannotBeWrittenStopsTheStart)
{
    TForm1& w = window();
    // A folder named inival.dat makes opening that name for writing fail.
    ASSERT_TRUE(QDir(work_.path()).mkdir("inival.dat"));
    w.prog->setText(engine("printf '100\\n'\n"));
    run();
    EXPECT_EQ(dialogs_.errors, QStringList{"Couldn't open INIVAL.dat for writing."});
    EXPECT_EQ(enginesMade_, 0);
}

TEST_F(Launcher, ARunCanFollowARun)
{
    TForm1& w = window();
    w.prog->setText(engine("printf '0 100\\n'\n"));
    run();
    // A second script under its own name fails after 7. The third run goes back to the first
    // script by its path, and enginesMade_ counts one engine per run.
    w.prog->setText(engine("printf '0 '\nsleep 0.1\nprintf '7 '\nexit 1\n", "engine2"));
    run();
    EXPECT_TRUE(w.Ldone->text().startsWith("Failed !\n"));
    EXPECT_EQ(w.progress->progress(), 7);
    w.prog->setText(workFile("engine"));
    run();
    EXPECT_TRUE(w.Ldone->text().startsWith("Done !\n"));
    EXPECT_EQ(enginesMade_, 3);
}

// An engine whose pipe and process are played from a script, to see how the loop uses them.
class ScriptedEngine : public EngineProcess {
public:
    // Everything the window asked of the engine: each size passed to read, each time passed to
    // waitFinished, and whether terminate was called.
    struct Log {
        QList<long> readSizes;
        QList<int> waits;
        bool terminated = false;
    };

    // chunks are handed out in order. waitsBeforeEnd is how many waitFinished calls return false
    // before one returns true, and start decides what start() reports.
    ScriptedEngine(Log& log, std::deque<QByteArray> chunks, int waitsBeforeEnd, int exitCode,
                   bool peekFails = false, StartResult start = StartResult::Started)
        : log_(log), chunks_(std::move(chunks)), waitsLeft_(waitsBeforeEnd), exitCode_(exitCode),
          peekFails_(peekFails), start_(start)
    {
    }

    StartResult start(const QString&) override { return start_; }
    // Returns -1 when set to fail, 0 once every chunk is consumed, and otherwise the size of the
    // front chunk only.
    long peek() override
    {
        if (peekFails_)
            return -1;
        return chunks_.empty() ? 0 : long(chunks_.front().size());
    }
    // The size is logged before the failure check, so a failed read still shows up in readSizes.
    long read(char* buffer, long size) override
    {
        log_.readSizes << size;
        if (readFails)
            return -1;
        QByteArray& front = chunks_.front();
        // A read never crosses into the next chunk, so each chunk's first number reaches the gauge
        // on its own.
        const long n = std::min<long>(size, front.size());
        std::memcpy(buffer, front.constData(), size_t(n));
        front.remove(0, n);
        if (front.isEmpty())
            chunks_.pop_front();
        return n;
    }
    bool waitFinished(int ms) override
    {
        log_.waits << ms;
        // Post-decrement: with 2 the calls return false, false, then true, for three waits in all.
        return waitsLeft_-- <= 0;
    }
    void terminate() override { log_.terminated = true; }
    int exitCode() const override { return exitCode_; }
    QString errorString() const override { return QStringLiteral("Broken pipe"); }

    // Public so that a factory can set it after constructing the engine.
    bool readFails = false;

private:
    Log& log_;
    std::deque<QByteArray> chunks_;
    int waitsLeft_;
    int exitCode_;
    bool peekFails_;
    StartResult start_;
};

class ScriptedLauncher : public WindowFixture {
protected:
    // Replaces window_ with a window built from the fixture's services and the given engine
    // factory. Each start then takes its engine from this factory.
    TForm1& windowWith(std::function<std::unique_ptr<EngineProcess>()> factory)
    {
        TForm1::Services s = services();
        s.newEngine = std::move(factory);
        window_ = std::make_unique<TForm1>(s);
        return *window_;
    }
    ScriptedEngine::Log log_;
};

TEST_F(ScriptedLauncher, ReadsAtMost1023BytesAtATimeAndWaits10MsBetweenEmptyPolls)
{
    // big is 2 + 1500 + 3 + 600 = 2105 bytes, read in pieces of 1023, 1023 and 59.
    QByteArray big = "3 " + QByteArray(1500, ' ') + "64 " + QByteArray(600, 'x');
    TForm1& w = windowWith([&] {
        return std::make_unique<ScriptedEngine>(log_, std::deque<QByteArray>{"0 ", big, "100\n"}, 2, 0);
    });
    QList<int> gauge;
    QObject::connect(w.progress, &QProgressBar::valueChanged, [&](int v) { gauge << v; });
    w.goClick();
    for (long size : log_.readSizes)
        EXPECT_EQ(size, 1023);
    // "0 ", then the big chunk in pieces of 1023 bytes: "3 ...", blanks up to "64 xx", "xxx".
    EXPECT_EQ(log_.readSizes.size(), 1 + 3 + 1);
    EXPECT_TRUE(gauge.contains(3));
    EXPECT_TRUE(gauge.contains(64));
    for (int ms : log_.waits)
        EXPECT_EQ(ms, 10);
    // Three waits are the two false answers plus the true one set up by waitsBeforeEnd 2.
    EXPECT_EQ(log_.waits.size(), 3);
    EXPECT_TRUE(w.Ldone->text().startsWith("Done !\n"));
}

TEST_F(ScriptedLauncher, AFailedPeekIsReportedAndTheRunIsStillWatchedToItsEnd)
{
    TForm1& w = windowWith([&] {
        // peek always fails and no chunks exist. waitFinished answers true only on the fourth
        // call, so the run still ends with exit code 0.
        return std::make_unique<ScriptedEngine>(log_, std::deque<QByteArray>{}, 3, 0, true);
    });
    w.goClick();
    EXPECT_EQ(dialogs_.errors, QStringList{"Reading the engine's output failed: Broken pipe."});
    EXPECT_TRUE(w.Ldone->text().startsWith("Done !\n"));
    EXPECT_EQ(w.go->text(), "Start");
}

TEST_F(ScriptedLauncher, AFailedReadIsReportedOnceAndTheRunIsStillWatched)
{
    TForm1& w = windowWith([&] {
        auto e = std::make_unique<ScriptedEngine>(log_, std::deque<QByteArray>{"0 "}, 2, 0);
        e->readFails = true;
        return e;
    });
    w.goClick();
    EXPECT_EQ(dialogs_.errors, QStringList{"Reading the engine's output failed: Broken pipe."});
    // Exactly one read, although "0 " stays queued because the failed read consumed nothing.
    EXPECT_EQ(log_.readSizes.size(), 1);
    EXPECT_TRUE(w.Ldone->text().startsWith("Done !\n"));
}

TEST_F(ScriptedLauncher, APipeThatCannotBeMadeIsReported)
{
    TForm1& w = windowWith([&] {
        return std::make_unique<ScriptedEngine>(log_, std::deque<QByteArray>{}, 0, 0, false,
                                                EngineProcess::StartResult::PipeFailed);
    });
    w.goClick();
    EXPECT_EQ(dialogs_.errors, QStringList{"Couldn't create a pipe: Broken pipe."});
    EXPECT_EQ(w.go->text(), "Start");
}

TEST_F(Launcher, PlotOpensAWindowOnTheSampleTraceOfTheOutputLocation)
{
    TForm1& w = window();
    const QString folder = work_.path() + "/";
    w.outdir->setText(folder);
    w.out_file->setText("run1");
    // The trace name is outdir, then the prefix, then UP.out.
    QFile trace(folder + "run1UP.out");
    ASSERT_TRUE(trace.open(QIODevice::WriteOnly));
    trace.write("    25   -100.000000     0.500000    2      0.000000      1.000000      0.000000      0.000000     0.400000     0.600000\n");
    trace.close();
    w.plotClick();
    w.plotClick();
    const QList<TForm3*> plots = w.findChildren<TForm3*>();
    // Pressing twice gives two windows, so a press never reuses an earlier one.
    ASSERT_EQ(plots.size(), 2);  // one window per press, alive until the program ends
    for (TForm3* p : plots) {
        EXPECT_TRUE(p->isWindow());
        EXPECT_TRUE(p->isVisible());
        EXPECT_EQ(p->windowTitle(), "Plot: " + folder + "run1UP.out");
    }
    EXPECT_TRUE(dialogs_.errors.isEmpty());
}

TEST_F(Launcher, PlotPassesTheImportedLabelsOfTheDataOn)
{
    // The import wrote data/cattle_source.txt and data/cattle_labels.txt; the run's trace is
    // elsewhere, without labels beside it.
    ASSERT_TRUE(QDir(work_.path()).mkpath("data"));
    ASSERT_TRUE(QDir(work_.path()).mkpath("out"));
    writeWork("data/cattle_labels.txt", "Zebu\nSomba\n");
    writeWork("out/runUP.out", "    10   -5.000000     0.300000    2      0.000000      1.000000      0.000000"
                               "      0.000000     0.700000     0.300000\n");
    TForm1& w = window();
    w.source->setText(workFile("data/cattle_source.txt"));
    w.outdir->setText(workFile("out"));
    w.out_file->setText("run");
    w.plotClick();
    const QList<TForm3*> plots = w.findChildren<TForm3*>();
    ASSERT_EQ(plots.size(), 1);
    // The labels come from beside the source file, not from the trace's folder.
    EXPECT_EQ(plots[0]->SourceNames, (QStringList{"Zebu", "Somba"}));
    EXPECT_EQ(plots[0]->pie->label(0), "Zebu: ");
    // Worked cases: x_source.txt gives x_labels.txt, and a bare source.dat gives labels.txt.
    EXPECT_EQ(DataLabelsFile("/d/x_source.txt"), "/d/x_labels.txt");
    EXPECT_EQ(DataLabelsFile("/d/source.dat"), "/d/labels.txt");
}

TEST_F(Launcher, PlotWithoutTheTraceFileShowsAnErrorAndNoWindow)
{
    TForm1& w = window();
    w.outdir->setText(work_.path() + "/");
    w.out_file->setText("missing");
    w.plotClick();
    ASSERT_EQ(dialogs_.errors.size(), 1);
    // The message names the full trace path and the system's reason.
    EXPECT_EQ(dialogs_.errors[0], "Couldn't open output file " + workFile("missingUP.out") + ": No such file or directory.");
    EXPECT_TRUE(w.findChildren<TForm3*>().isEmpty());
}

}  // namespace
