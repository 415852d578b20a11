// trellin's command line. Without arguments it runs the configuration in the current folder.
#pragma once

#include <string>

struct CommandLine {
    enum class Action { Run, Help, Version, Error } action = Action::Run;
    int chains = 0;   // --chains K: run K chains as child processes (0: a single run)
    int jobs = 0;     // --jobs J: at most J at a time (0: the number of cores)
    int chain = 0;    // --chain K: run chain K of a set in this process (0: none)
    std::string error;  // for Action::Error: what was wrong, naming the option
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

extern const char* const TrellinUsage;
extern const char* const TrellinVersion;
