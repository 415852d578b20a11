// trellin: reads inival.dat and the two data files from the working directory, runs the
// chain and reports its progress on standard output. Without arguments it does exactly that;
// `--chains K` runs K chains of the configuration, each as `trellin --chain k`.
#include <unistd.h>

#include <cstdio>

#include "core/Chains.h"
#include "core/CommandLine.h"
#include "core/Driver.h"
#include "core/Inputs.h"
#include "core/Output.h"
#include "core/SamplerState.h"
#include "core/Schedule.h"

namespace {
SamplerState State;  // the one state record of the process

int RunChain(SamplerState& S, int chain)
{
    ReadInputs(S);
    if (chain) ApplyChainSettings(S, chain);
    DeriveSchedule(S);
    DeriveOutputNames(S);
    DriverStartUp(S);

    ProgressReporter progress(stdout, S.TotalIterations);
    progress.Start();
    AcceptCounters counters{};
    for (int32_t k = 0; k < S.TotalIterations; ++k) {
        progress.Step(k);
        DriverIteration(S, k, counters);
    }
    // Every file is complete on disk before the run says it is done.
    CloseOutputFiles(S);
    progress.Finish();
    return 0;
}

// The chains are started by this program's own path: a copy elsewhere runs its own kind.
bool OwnPath(char* path, size_t size)
{
    const ssize_t n = readlink("/proc/self/exe", path, size - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    const CommandLine cl = ParseCommandLine(argc, argv);
    switch (cl.action) {
    case CommandLine::Action::Help:
        std::fputs(TrellinUsage, stdout);
        return 0;
    case CommandLine::Action::Version:
        std::fputs(TrellinVersion, stdout);
        return 0;
    case CommandLine::Action::Error:
        std::fprintf(stderr, "trellin: %s. Try 'trellin --help'.\n", cl.error.c_str());
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    if (!cl.chains) return RunChain(State, cl.chain);

    char exe[4096];
    if (!OwnPath(exe, sizeof exe)) {
        std::fputs("trellin: couldn't find its own program file to start the chains.\n", stdout);
        return 1;
    }
    int jobs = cl.jobs;
    if (!jobs) {
        const long cores = sysconf(_SC_NPROCESSORS_ONLN);
        jobs = cores > 0 ? static_cast<int>(cores) : 1;
    }
    return RunChainSet(State, exe, cl.chains, jobs);
}
