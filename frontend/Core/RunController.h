// One run of the engine, watched without a window: started by path, polled from the event loop
// (so it keeps being watched while a dialog is open), and ended with a typed outcome.
#pragma once

#include "Core/EngineProcess.h"
#include "Core/RunMonitor.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>

class RunController : public QObject {
    Q_OBJECT
public:
    explicit RunController(std::unique_ptr<EngineProcess> engine, QObject* parent = nullptr);
    ~RunController() override;

    EngineProcess::StartResult start(const QString& program, const QStringList& arguments);
    QString errorString() const { return engine_->errorString(); }

    bool running() const { return running_; }
    // Ends the engine (SIGTERM, then SIGKILL): the outcome is Aborted. Nothing once it has ended.
    void abort();

    // Once finished: what happened, the engine's exit status and everything it printed.
    RunOutcome outcome() const { return outcome_; }
    int exitCode() const { return exitCode_; }
    const QByteArray& output() const { return output_; }

    // One look at the engine: reads what is waiting, notices its end. The timer calls it.
    void poll();

signals:
    void progressed(long value);           // the leading number of a chunk of output
    void pipeFailed(const QString& reason);  // once; the run goes on being watched
    void finished();

private:
    long readChunk();
    void finish(RunOutcome outcome);

    std::unique_ptr<EngineProcess> engine_;
    QTimer timer_;
    QByteArray output_;
    bool running_ = false;
    bool pipeBroken_ = false;
    RunOutcome outcome_ = RunOutcome::Done;
    int exitCode_ = 0;
};
