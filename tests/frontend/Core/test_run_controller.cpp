// The run controller on its own, without a window: a real process (a shell script standing in
// for the engine) watched from the event loop, with a typed outcome.
#include "Core/RunController.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class RunControllerTest : public ::testing::Test {
protected:
    // Writes body after a /bin/sh line to a file named engine in the temporary directory, then
    // makes it executable by its owner so start() can spawn it. Each call rewrites the same path.
    QString script(const QByteArray& body)
    {
        const QString path = dir_.filePath("engine");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // Runs to the end; the values the gauge was given.
    QList<long> runToEnd(RunController& run, const QString& program, const QStringList& arguments = {})
    {
        QList<long> values;
        // Connected before start() so that no early chunk is lost; values gathers each value in
        // the order the gauge received it.
        QObject::connect(&run, &RunController::progressed, [&](long v) { values << v; });
        EXPECT_EQ(run.start(program, arguments), EngineProcess::StartResult::Started);
        // qWaitFor keeps the event loop turning, which is what delivers the process's output and
        // its end to the controller. It gives up after 10 s, and the expectation then fails.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !run.running(); }, 10000));
        return values;
    }
    QTemporaryDir dir_;
};

}  // namespace

TEST_F(RunControllerTest, ADoneRunWithItsProgressAndArguments)
{
    RunController run(newSystemEngineProcess());
    QSignalSpy finished(&run, &RunController::finished);
    // The script prints 0, then its first argument, then 100, pausing between them so that each
    // arrives as its own chunk. With 42 passed, the output reads 0 42 100.
    const QList<long> values =
        runToEnd(run, script("printf '0 '\nsleep 0.1\nprintf \"$1 \"\nsleep 0.1\nprintf '100\\n'\n"), {"42"});
    EXPECT_EQ(run.outcome(), RunOutcome::Done);
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(values.contains(42)) << "the arguments reach the engine";
    EXPECT_EQ(values.last(), 100);
    EXPECT_EQ(run.output(), "0 42 100\n");
}

TEST_F(RunControllerTest, AFailedRunKeepsWhatTheEngineSaid)
{
    RunController run(newSystemEngineProcess());
    // The message goes to standard error, yet it is expected in output() after the progress 0 3,
    // which engineMessage strips.
    runToEnd(run, script("printf '0 3 '\necho 'source data file s.dat: 16 sources.' >&2\nexit 1\n"));
    EXPECT_EQ(run.outcome(), RunOutcome::Failed);
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_EQ(engineMessage(run.output()), "source data file s.dat: 16 sources.");
}

TEST_F(RunControllerTest, AnAbortedRunEndsTheEngineAndALateAbortDoesNothing)
{
    RunController run(newSystemEngineProcess());
    ASSERT_EQ(run.start(script("printf '0 '\nsleep 30\n"), {}), EngineProcess::StartResult::Started);
    // Gives the script time to start and print its first value before the abort.
    QTest::qWait(100);
    EXPECT_TRUE(run.running());
    // abort() returns with the engine already gone: running() is false at once, with no wait.
    run.abort();
    EXPECT_FALSE(run.running());
    EXPECT_EQ(run.outcome(), RunOutcome::Aborted);

    RunController done(newSystemEngineProcess());
    runToEnd(done, script("printf '0 100\\n'\n"));
    done.abort();  // too late: the run has ended on its own
    // An abort after the end keeps the outcome the run already reached.
    EXPECT_EQ(done.outcome(), RunOutcome::Done);
}

TEST_F(RunControllerTest, AProgramThatCannotStartIsSaidSo)
{
    RunController run(newSystemEngineProcess());
    // Nothing was written at this path, so the spawn fails at once and the controller never counts
    // as running.
    EXPECT_EQ(run.start(dir_.filePath("missing"), {}), EngineProcess::StartResult::SpawnFailed);
    EXPECT_FALSE(run.running());
}
