/*
 * Parses trellin's arguments into a CommandLine and holds its usage and version texts. Options are
 * read left to right. --help, -h and --version return at once. --chains, --chain and --jobs each
 * take a value, either as the next argument or after "=", checked as a whole number within range.
 * Combinations are checked after the loop, and any error returns Action::Error with a message
 * naming the option.
 */
#include "core/CommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/Chains.h"

const char* const TrellinVersion = "trellin (ORVANTA) 1.0\n";

const char* const TrellinUsage =
    "Usage: trellin [--chains K [--jobs J] | --chain K]\n"
    "Runs the sampler on the configuration inival.dat and the data files it names, all in the\n"
    "current folder, and prints its progress as percentages (0 ... 100).\n"
    "\n"
    "  --chains K   run K chains (1 to 32), each its own process; chain k writes its files\n"
    "               under the output prefix followed by _chain and k (output_chain2UP.out)\n"
    "  --jobs J     run at most J chains at a time (default: the number of cores)\n"
    "  --chain K    run only chain K of such a set, in this process (one job of a cluster)\n"
    "  --help       print this text\n"
    "  --version    print the version\n"
    "\n"
    "Chain 1 uses the seeds of inival.dat; chain k > 1 starts at the initial seeds of the\n"
    "generator's k-th virtual generator for those seeds (2^50 draws apart), so no two chains\n"
    "share a stream. If a chain fails, the others are stopped and trellin exits with status 1.\n";

namespace {

// Rejects null or empty text, trailing characters ("3x"), values out of long range (errno) and
// values outside low..high, leaving value untouched. strtol skips leading blanks, so " 5" is
// accepted.
bool ParseCount(const char* text, int low, int high, int& value)
{
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno || *end || v < low || v > high) return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv)
{
    CommandLine c;
    // Returns a copy of c, so each failure is one return expression.
    auto fail = [&](std::string why) {
        c.action = CommandLine::Action::Error;
        c.error = std::move(why);
        return c;
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Wins only if reached: "--bogus --help" fails on the unknown option, while "--help
        // --bogus" prints help.
        if (arg == "--help" || arg == "-h") {
            c.action = CommandLine::Action::Help;
            return c;
        }
        if (arg == "--version") {
            c.action = CommandLine::Action::Version;
            return c;
        }
        std::string value;
        bool inlineValue = false;
        const auto eq = arg.find('=');
        // Only arguments starting with "--" are split at the first '=': "--chains=4" gives option
        // "--chains" and value "4".
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        int* target = nullptr;
        int high = MaxChains;
        if (arg == "--chains") target = &c.chains;
        else if (arg == "--chain") target = &c.chain;
        else if (arg == "--jobs") { target = &c.jobs; high = 1024; }
        else return fail("unknown option '" + std::string(argv[i]) + "'");
        if (!inlineValue) {
            if (i + 1 >= argc) return fail("option '" + arg + "' needs a value");
            // The next argument is taken as the value even when it looks like an option: "--chains
            // --jobs" fails as a number.
            value = argv[++i];
        }
        // A repeated option overwrites the earlier value.
        if (!ParseCount(value.c_str(), 1, high, *target))
            return fail("option '" + arg + "': '" + value + "' is not a whole number from 1 to "
                        + std::to_string(high));
    }
    // Parsed values are at least 1, so zero means the option was absent.
    if (c.chain && (c.chains || c.jobs))
        return fail("option '--chain' runs one chain: it takes neither '--chains' nor '--jobs'");
    if (c.jobs && !c.chains) return fail("option '--jobs' needs '--chains'");
    return c;
}
