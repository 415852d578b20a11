/*
 * Runs a set of chains as child processes and folds their progress into one percentage line.
 * RunChainSet first applies every chain's settings in the parent, so configuration faults stop the
 * set before any child starts. It then installs stop-signal handlers, spawns up to jobs children
 * with StartChain, and polls their pipes. Each read is fed to ChainProgress, which turns a chain's
 * stream of numbers into its percent and keeps any other text as its message. When a child's
 * output ends, it is waited for: success counts it at 100, while failure stops the rest through
 * StopChains and ends the set with a fatal stop carrying that chain's message.
 */
#include "core/Chains.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/Driver.h"
#include "core/FatalStop.h"
#include "core/Inputs.h"
#include "random/ranlib.h"

// Handed to posix_spawn, so each chain sees the parent's environment, including variables such as
// ORVANTA_LITERAL and ORVANTA_CACHE_LOG that Driver.cpp reads.
extern char** environ;

void ChainSeeds(int32_t seed0, int32_t seed1, int k, int32_t& chainSeed0, int32_t& chainSeed1)
{
    if (k == 1) {
        chainSeed0 = seed0;
        chainSeed1 = seed1;
        return;
    }
    // The generator spaces its virtual generators 2^50 draws apart: streams that never overlap.
    PrefaceBadSeeds(seed0, seed1);
    setseedall(seed0, seed1);
    getinitsd(k, &chainSeed0, &chainSeed1);
}

void ApplyChainSettings(SamplerState& S, int k)
{
    RunConfiguration& c = S.cfg;
    // The seeds are passed by value, so writing the results into the same fields that supplied
    // them is fine.
    ChainSeeds(c.seed0, c.seed1, k, c.seed0, c.seed1);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_chain%d", k);
    // The same room as the prefix of a single run: every derived name must fit its buffer.
    const int limit = c.Csources ? 111 : 121;
    // Example: prefix "output" (6) with "_chain2" (7) gives 13, within either limit, and the
    // prefix becomes "output_chain2".
    const int length = static_cast<int>(std::strlen(c.OutputPrefix) + std::strlen(suffix));
    if (length > limit)
        FatalStopf("inival.dat: the output prefix followed by \"%s\" is %d characters long, "
                   "expected at most %d.\n", suffix, length, limit);
    // Appends in place, so a second call would add a second suffix; RunChainSet restores the
    // configuration after each trial call for this reason.
    std::strcat(c.OutputPrefix, suffix);
}

ChainProgress::ChainProgress(int chains) : chains_(static_cast<size_t>(chains)) {}

// Digits build up a pending number, and a blank or newline ends it. Only values from 0 to 100 that
// exceed the chain's percent are taken, so a chain's percent never falls. For example, "12 45 "
// leaves 45. Any other character switches the chain to text for good: pending digits are kept in
// the message, and every later character, digits included, is appended until the message reaches
// 4096 characters.
bool ChainProgress::Feed(int k, const char* text, int length)
{
    Chain& c = chains_[static_cast<size_t>(k)];
    for (int i = 0; i < length; ++i) {
        const char ch = text[i];
        if (!c.text) {
            if (ch >= '0' && ch <= '9') {
                c.pending = (c.pending < 0 ? 0 : c.pending * 10) + (ch - '0');
                if (c.pending > 1000) c.text = true;
                else continue;
            } else if (ch == ' ' || ch == '\n') {
                if (c.pending >= 0 && c.pending <= 100 && c.pending > c.percent) c.percent = c.pending;
                c.pending = -1;
                continue;
            } else {
                c.text = true;
            }
            if (c.pending >= 0) c.message += std::to_string(c.pending);
            c.pending = -1;
        }
        if (c.message.size() < 4096) c.message += ch;
    }
    return Rose();
}

// reported_ starts at 0, so the "0 " that RunChainSet prints itself is never reported again, and
// each rise is reported once.
bool ChainProgress::Rose()
{
    const int now = Percent();
    if (now > reported_) {
        reported_ = now;
        return true;
    }
    return false;
}

void ChainProgress::Finished(int k)
{
    chains_[static_cast<size_t>(k)].done = true;
}

// Mean over the chains, with finished ones counting 100, floored by integer division. Example with
// three chains (done, 50, 49): 199 / 3 = 66. The set must hold at least one chain, since the sum
// is divided by its size.
int ChainProgress::Percent() const
{
    long sum = 0;
    bool all = true;
    for (const Chain& c : chains_) {
        sum += c.done ? 100 : c.percent;
        all = all && c.done;
    }
    const int p = static_cast<int>(sum / static_cast<long>(chains_.size()));
    // "100" ends the text: it is printed only once every chain has succeeded.
    return all ? 100 : (p > 99 ? 99 : p);
}

namespace {

// Written only by the handler and read by the polling loop; volatile sig_atomic_t is the type a
// handler may write.
volatile sig_atomic_t g_stopSignal = 0;

void OnStopSignal(int signal)
{
    g_stopSignal = signal;
}

// A pid of -1 means not started or already reaped, and an fd of -1 means not started or closed;
// RunChainSet polls only children whose fd is 0 or above.
struct Child {
    pid_t pid = -1;
    int fd = -1;  // read end of its output pipe
};

// Starts `exe --chain k` with standard input empty and its standard output and error on one pipe.
Child StartChain(const char* exe, int k)
{
    int fds[2];
    // O_CLOEXEC keeps the parent's pipe ends out of later children. The copies that dup2 makes
    // onto descriptors 1 and 2 lose the flag, so they survive the exec.
    if (pipe2(fds, O_CLOEXEC) != 0)
        FatalStopf("couldn't start chain %d: %s.\n", k, std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    char index[16];
    std::snprintf(index, sizeof index, "%d", k);
    char option[] = "--chain";
    char* argv[] = {const_cast<char*>(exe), option, index, nullptr};
    Child child;
    // posix_spawn returns an error number instead of setting errno, hence strerror(rc).
    const int rc = posix_spawn(&child.pid, exe, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end at once: read returns end of file only when no writer is
    // left, so a kept copy would hide the child's exit.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        FatalStopf("couldn't start chain %d (%s): %s.\n", k, exe, std::strerror(rc));
    }
    child.fd = fds[0];
    return child;
}

// Ends every running chain: SIGTERM, then SIGKILL for those still there after a second.
void StopChains(std::vector<Child>& children)
{
    for (const Child& c : children)
        if (c.pid > 0) kill(c.pid, SIGTERM);
    // Waits in 10 ms ticks, at most 101 checks, which is about one second.
    const timespec tick{0, 10 * 1000 * 1000};
    for (int waited = 0; waited <= 100; ++waited) {
        bool running = false;
        for (Child& c : children) {
            if (c.pid <= 0) continue;
            int status = 0;
            if (waitpid(c.pid, &status, WNOHANG) == c.pid) c.pid = -1;
            else running = true;
        }
        if (!running) return;
        // Leaves after the last check without a useless final sleep.
        if (waited == 100) break;
        nanosleep(&tick, nullptr);
    }
    // Children still alive are killed and then waited for, so none is left unreaped.
    for (Child& c : children) {
        if (c.pid <= 0) continue;
        kill(c.pid, SIGKILL);
        waitpid(c.pid, nullptr, 0);
        c.pid = -1;
    }
}

void PrintPercent(int p)
{
    if (p >= 100) std::fputs("100\n", stdout);
    else std::printf("%d ", p);
    std::fflush(stdout);
}

}  // namespace

int RunChainSet(SamplerState& S, const char* exe, int chains, int jobs)
{
    // Configuration faults are reported once, for the whole set, before any chain starts.
    ReadRunConfiguration(S);
    for (int k = 1; k <= chains; ++k) {
        RunConfiguration saved = S.cfg;
        ApplyChainSettings(S, k);
        S.cfg = saved;
    }

    // sa_flags stays zero (no SA_RESTART), so a stop signal interrupts poll.
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);

    std::printf("0 ");
    std::fflush(stdout);
    ChainProgress progress(chains);
    std::vector<Child> children(static_cast<size_t>(chains));
    int next = 0, running = 0, finished = 0;
    char buffer[4096];
    while (finished < chains) {
        // Children are indexed from 0; the chain number passed on the command line is one more.
        while (running < jobs && next < chains) {
            children[static_cast<size_t>(next)] = StartChain(exe, next + 1);
            ++next;
            ++running;
        }
        std::vector<pollfd> fds;
        std::vector<int> owner;
        for (int k = 0; k < chains; ++k)
            if (children[static_cast<size_t>(k)].fd >= 0) {
                fds.push_back({children[static_cast<size_t>(k)].fd, POLLIN, 0});
                owner.push_back(k);
            }
        // The 200 ms timeout also catches a stop signal that lands between the g_stopSignal check
        // and the start of poll.
        const int ready = poll(fds.data(), fds.size(), 200);
        if (g_stopSignal) {
            StopChains(children);
            // The default disposition is restored and the signal raised again, so the set ends
            // with the same signal status a single run would. return 1 is reached only when that
            // signal does not end the process.
            signal(g_stopSignal, SIG_DFL);
            raise(g_stopSignal);
            return 1;
        }
        if (ready < 0) continue;  // interrupted
        for (size_t i = 0; i < fds.size(); ++i) {
            // POLLHUP and POLLERR are included so that a closed pipe is still read, returns 0 and
            // takes the end-of-output path.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const int k = owner[i];
            Child& c = children[static_cast<size_t>(k)];
            const ssize_t n = read(c.fd, buffer, sizeof buffer);
            if (n > 0) {
                // "100" is never printed here: it appears only at the end, after every chain has
                // succeeded.
                if (progress.Feed(k, buffer, static_cast<int>(n)) && progress.Percent() < 100)
                    PrintPercent(progress.Percent());
                continue;
            }
            // End of its output: the chain has ended or is ending.
            close(c.fd);
            c.fd = -1;
            int status = 0;
            // A blocking wait, retried when a signal interrupts it; the child has already closed
            // its output.
            while (waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {}
            c.pid = -1;
            --running;
            ++finished;
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                progress.Finished(k);
                if (progress.Rose() && progress.Percent() < 100) PrintPercent(progress.Percent());
                continue;
            }
            // The other chains are stopped before the failure is reported. The message is trimmed
            // of trailing blanks, or replaced by the wait status when empty.
            StopChains(children);
            std::string message = progress.Message(k);
            while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
                message.pop_back();
            if (message.empty()) {
                char what[64];
                if (WIFSIGNALED(status))
                    std::snprintf(what, sizeof what, "ended by signal %d", WTERMSIG(status));
                else
                    std::snprintf(what, sizeof what, "ended with exit status %d", WEXITSTATUS(status));
                message = what;
            }
            FatalStopf("\nchain %d of %d failed: %.900s\n", k + 1, chains, message.c_str());
        }
    }
    PrintPercent(100);
    return 0;
}
