#include "Core/RunController.h"

namespace {

// Reads fit the 1024-byte receive buffer with room for the terminator.
constexpr long kReadSize = 1023;
constexpr int kPollWaitMs = 10;
// Output kept for the error report of a failed run.
constexpr qsizetype kKeptOutput = 1 << 20;
// Reads after the engine has ended: what it wrote last, not an endless stream of a leftover.
constexpr int kMaxDrainReads = 1024;

}  // namespace

RunController::RunController(std::unique_ptr<EngineProcess> engine, QObject* parent)
    : QObject(parent), engine_(std::move(engine))
{
    // Polled whenever the event loop is idle: each empty poll waits for the engine itself.
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &RunController::poll);
}

RunController::~RunController()
{
    if (running_)
        engine_->terminate();
}

EngineProcess::StartResult RunController::start(const QString& program, const QStringList& arguments)
{
    const EngineProcess::StartResult result = engine_->startWith(program, arguments);
    if (result == EngineProcess::StartResult::Started) {
        running_ = true;
        timer_.start();
    }
    return result;
}

long RunController::readChunk()
{
    char buffer[kReadSize + 1];
    const long n = engine_->read(buffer, kReadSize);
    if (n <= 0)
        return n;
    buffer[n] = '\0';
    if (output_.size() < kKeptOutput)
        output_.append(buffer, n);
    emit progressed(progressValue(buffer));
    return n;
}

void RunController::poll()
{
    if (!running_)
        return;
    // One read, or one wait of kPollWaitMs when nothing is waiting; events run in between.
    const long available = pipeBroken_ ? 0 : engine_->peek();
    if (available != 0) {
        if (available < 0 || readChunk() < 0) {
            // The engine runs on after a pipe failure: keep watching the process.
            pipeBroken_ = true;
            emit pipeFailed(engine_->errorString());
        }
        return;
    }
    if (!engine_->waitFinished(kPollWaitMs))
        return;
    // What the engine wrote just before it ended may still be in the pipe.
    for (int i = 0; i < kMaxDrainReads && !pipeBroken_ && engine_->peek() > 0; ++i)
        if (readChunk() <= 0)
            break;
    exitCode_ = engine_->exitCode();
    finish(exitCode_ == 0 ? RunOutcome::Done : RunOutcome::Failed);
}

void RunController::abort()
{
    if (!running_)
        return;
    engine_->terminate();
    exitCode_ = engine_->exitCode();
    finish(RunOutcome::Aborted);
}

void RunController::finish(RunOutcome outcome)
{
    timer_.stop();
    running_ = false;
    outcome_ = outcome;
    emit finished();
}
