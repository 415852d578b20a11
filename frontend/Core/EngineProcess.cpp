/*
 * Runs the engine as a POSIX child process. start spawns it in its own process group, with
 * standard input from /dev/null and both standard output and standard error on the write end of
 * one close-on-exec pipe; the non-blocking read end serves peek and read. waitFinished and
 * terminate both reap the child through collect, which records the wait status once and sets
 * ended_; exitCode means something only after that. Where the kernel offers pidfd_open, waiting
 * polls that descriptor instead of sleeping in 1 ms steps.
 */
#include "Core/EngineProcess.h"

#include <vector>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

// How long a terminated engine gets to end before it is killed.
constexpr int kTerminateGraceMs = 1000;

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

class PosixEngineProcess : public EngineProcess {
public:
    // Terminating before closing readFd_ means a child still running is killed and reaped rather
    // than left behind; terminate returns at once for a child already collected.
    ~PosixEngineProcess() override
    {
        if (pid_ > 0 && !ended_)
            terminate();
        closeFd(readFd_);
        closeFd(pidFd_);
    }

    StartResult start(const QString& program) override { return startWith(program, {}); }

    StartResult startWith(const QString& program, const QStringList& arguments) override
    {
        int fds[2];
        // O_CLOEXEC keeps both pipe ends out of any program exec'd from here, except the copies
        // dup2 places on descriptors 1 and 2, which do not carry the flag.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            error_ = systemError(errno);
            return StartResult::PipeFailed;
        }

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard input at end of file: a fatal stop that waits for a key returns at once.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // Output and errors share fds[1], so the reader gets them interleaved in the order the
        // child wrote them.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);

        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // Its own process group, so that terminating reaches whatever the engine started too;
        // default signal handling and no blocked signals, whatever the front end uses.
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setflags(&attributes,
                                 POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        // Group 0 means a new group whose id is the child's pid, which is why terminate can signal
        // -pid_.
        posix_spawnattr_setpgroup(&attributes, 0);
        // A full set with SETSIGDEF resets every signal the front end handles to its default in
        // the child.
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setsigmask(&attributes, &none);

        const QByteArray path = program.toLocal8Bit();
        std::vector<QByteArray> words;
        for (const QString& a : arguments)
            words.push_back(a.toLocal8Bit());
        // argv points into path and words, so both must live until posix_spawn returns; argv[0] is
        // the path itself.
        std::vector<char*> argv{const_cast<char*>(path.constData())};
        for (QByteArray& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        // posix_spawn returns its error number rather than setting errno, hence systemError(rc)
        // below.
        const int rc = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);

        // Only the child keeps the write end, so the pipe is at its end once the engine is gone.
        ::close(fds[1]);
        if (rc != 0) {
            ::close(fds[0]);
            error_ = systemError(rc);
            return StartResult::SpawnFailed;
        }
        // Non-blocking, so read returns 0 instead of blocking the caller when nothing waits.
        readFd_ = fds[0];
        ::fcntl(readFd_, F_SETFL, ::fcntl(readFd_, F_GETFL) | O_NONBLOCK);
        pid_ = pid;
        ended_ = false;
#ifdef SYS_pidfd_open
        // On failure the syscall returns -1, which leaves pidFd_ at -1 so waitFinished uses the
        // sleeping loop.
        pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#endif
        return StartResult::Started;
    }

    long peek() override
    {
        int available = 0;
        if (readFd_ < 0 || ::ioctl(readFd_, FIONREAD, &available) != 0) {
            error_ = systemError(readFd_ < 0 ? EBADF : errno);
            return -1;
        }
        return available;
    }

    long read(char* buffer, long size) override
    {
        if (readFd_ < 0) {
            error_ = systemError(EBADF);
            return -1;
        }
        for (;;) {
            // A return of 0 is the end of file once the child has closed its end; together with
            // EAGAIN's 0 below, a 0 alone does not tell an empty pipe from finished output.
            const ssize_t n = ::read(readFd_, buffer, static_cast<size_t>(size));
            if (n >= 0)
                return static_cast<long>(n);
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return 0;
            error_ = systemError(errno);
            return -1;
        }
    }

    bool waitFinished(int milliseconds) override
    {
        if (ended_ || collect(WNOHANG))
            return true;
        if (pidFd_ >= 0) {
            // The pidfd turns readable when the process ends; poll may also return on timeout or a
            // signal, so collect decides.
            pollfd p{pidFd_, POLLIN, 0};
            ::poll(&p, 1, milliseconds);
            return collect(WNOHANG);
        }
        // Without process descriptors: check every millisecond.
        for (int waited = 0; waited < milliseconds; ++waited) {
            // e.g. waitFinished(10) makes at most ten 1 ms sleeps, each followed by a waitpid
            // check.
            const timespec oneMs{0, 1000000};
            ::nanosleep(&oneMs, nullptr);
            if (collect(WNOHANG))
                return true;
        }
        return false;
    }

    void terminate() override
    {
        if (pid_ <= 0 || ended_)
            return;
        ::kill(-pid_, SIGTERM);
        // SIGTERM reaches the whole group; then up to 100 waits of 10 ms (for 1000 ms) before
        // SIGKILL, after which collect(0) blocks until the child is reaped.
        for (int waited = 0; waited < kTerminateGraceMs; waited += 10)
            if (waitFinished(10))
                return;
        ::kill(-pid_, SIGKILL);
        collect(0);
    }

    int exitCode() const override
    {
        if (!ended_ || lost_)
            return -1;
        if (WIFEXITED(status_))
            return WEXITSTATUS(status_);
        // e.g. a child ended by SIGKILL, signal 9, reports 137.
        if (WIFSIGNALED(status_))
            return 128 + WTERMSIG(status_);
        return -1;
    }

    QString errorString() const override { return error_; }

private:
    // Collects the ended child; `flags` WNOHANG polls, 0 blocks.
    bool collect(int flags)
    {
        if (ended_)
            return true;
        if (pid_ <= 0)
            return false;
        int status = 0;
        pid_t r;
        do
            r = ::waitpid(pid_, &status, flags);
        while (r < 0 && errno == EINTR);
        // Under WNOHANG waitpid returns 0 while the child runs, which leaves ended_ false.
        if (r == pid_) {
            status_ = status;
            ended_ = true;
        } else if (r < 0) {
            // Collected elsewhere: nothing left to wait for, and no status to report.
            lost_ = true;
            ended_ = true;
        }
        if (ended_)
            closeFd(pidFd_);
        return ended_;
    }

    // Resets fd to -1, so the destructor's second close of pidFd_ after collect does nothing.
    static void closeFd(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    pid_t pid_ = -1;
    int readFd_ = -1;
    int pidFd_ = -1;
    // Set only by collect, and cleared again by a new start.
    bool ended_ = false;
    bool lost_ = false;
    int status_ = 0;
    QString error_;
};

}  // namespace

std::unique_ptr<EngineProcess> newSystemEngineProcess()
{
    return std::make_unique<PosixEngineProcess>();
}
