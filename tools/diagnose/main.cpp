// orvanta-diagnose: summaries and convergence diagnostics of one or more chains' sample traces.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diagnose/Report.h"

namespace {

const char* const Usage =
    "Usage: orvanta-diagnose [options] TRACE...\n"
    "Reads the sample traces (prefixUP.out) of one or more chains of one configuration and prints\n"
    "a tab-separated table of posterior summaries and convergence diagnostics: mean, median, sd,\n"
    "mad, q5, q95, rhat, ess_bulk, ess_tail and mcse_mean (as the posterior R package defines\n"
    "them) of the log-likelihood, w, the coefficients and every share, then the posterior\n"
    "probability of each model with its MCSE and the spread between the chains. A verdict follows\n"
    "on standard error: trust needs R-hat < 1.01 and bulk and tail ESS >= 400.\n"
    "\n"
    "  --burn-in ROWS     drop the first ROWS rows of every trace\n"
    "  --labels FILE      source labels, one per line in source order (x_<label> columns)\n"
    "  --draws FILE.tsv   also write every chain's draws in one table (.chain .iteration .draw\n"
    "                     and the variables), as posterior's as_draws_df and ArviZ read it\n"
    "  --tracer PREFIX    also write one log per chain, PREFIX_chainK.log, for trace viewers\n"
    "  --help             print this text\n"
    "\n"
    "Chains of unequal length are cut to the shortest. Exit status: 0 done, 1 input refused,\n"
    "2 bad usage.\n";

// Bad usage exits with status 2, as the Usage text promises, and points to --help; input failures
// go through Refused instead.
int UsageError(const std::string& what)
{
    std::fprintf(stderr, "orvanta-diagnose: %s. Try 'orvanta-diagnose --help'.\n", what.c_str());
    return 2;
}

// Refused input exits with status 1; the message is printed as given, with no --help hint, since
// the arguments were well formed.
int Refused(const std::string& what)
{
    std::fprintf(stderr, "orvanta-diagnose: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    long long burnIn = 0;
    std::string labelsPath, drawsPath, tracerPrefix;
    std::vector<std::string> traces;
    // Options and trace paths may be interleaved; any argument not starting with '-', or a lone
    // "-", is taken as a trace path.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        // After "--" every remaining argument is a trace, even one that starts with '-'.
        if (arg == "--") {
            for (++i; i < argc; ++i) traces.emplace_back(argv[i]);
            break;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            std::string value;
            // The "--name=value" form splits at the first '=', so the value may itself contain
            // '='; "--help=x" lands here too and becomes an unknown option.
            const auto eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg.resize(eq);
            } else if (arg == "--burn-in" || arg == "--labels" || arg == "--draws" || arg == "--tracer") {
                if (i + 1 >= argc) return UsageError("option '" + arg + "' needs a value");
                value = argv[++i];
            }
            if (arg == "--burn-in") {
                char* end = nullptr;
                errno = 0;
                // Base 10 only; empty text, trailing characters ("10x" stops at 'x'), overflow
                // (errno) and negatives are all refused.
                burnIn = std::strtoll(value.c_str(), &end, 10);
                if (value.empty() || *end || errno || burnIn < 0)
                    return UsageError("option '--burn-in': '" + value + "' is not a number of rows");
            } else if (arg == "--labels") labelsPath = value;
            else if (arg == "--draws") drawsPath = value;
            else if (arg == "--tracer") tracerPrefix = value;
            else return UsageError("unknown option '" + std::string(argv[i]) + "'");
            // Catches "--labels=" and the like, where the '=' form gave an empty value.
            if (value.empty()) return UsageError("option '" + arg + "' needs a value");
            continue;
        }
        traces.push_back(arg);
    }
    if (traces.empty()) return UsageError("no trace given");

    std::vector<std::string> labels;
    std::string error;
    // Labels are read before any trace, so LoadChains can name the x columns, and a bad label file
    // is refused before the traces are opened.
    if (!labelsPath.empty() && !diagnostics::ReadLabels(labelsPath, labels, error)) return Refused(error);
    diagnostics::ChainSet set;
    if (!diagnostics::LoadChains(traces, burnIn, labels, set, error)) return Refused(error);
    // The notes go to stderr so that stdout carries only the table.
    for (const std::string& note : set.notes) std::fprintf(stderr, "%s\n", note.c_str());

    const auto rows = diagnostics::DiagnosticTable(set);
    std::fputs(diagnostics::FormatTable(rows).c_str(), stdout);
    // The table is flushed and checked before the --draws and --tracer files are written, so a
    // failed write to stdout exits 1 before those files exist.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return Refused(std::string("couldn't write the table: ") + std::strerror(errno) + ".");
    if (!drawsPath.empty() && !diagnostics::WriteDraws(set, drawsPath, error)) return Refused(error);
    if (!tracerPrefix.empty() && !diagnostics::WriteTracerLogs(set, tracerPrefix, error)) return Refused(error);
    // The verdict comes last, on stderr, after every output has been written.
    std::fputs(diagnostics::Verdict(rows, set.chains.size()).c_str(), stderr);
    return 0;
}
