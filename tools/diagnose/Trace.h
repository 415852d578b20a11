// Sample traces (the engine's prefixUP.out files) read for diagnostics: the iteration, the
// log-likelihood, w, the model number, the four log-linear coefficients and x of every source.
#pragma once

#include <string>
#include <vector>

namespace diagnostics {

// Columns of a sample trace before the shares.
constexpr int TraceFixedColumns = 8;

struct Trace {
    std::string path;
    int sources = 0;
    std::vector<long long> iteration;
    std::vector<std::vector<double>> columns;  // columns[c][row], c = 0 is the log-likelihood
                                               // (the iteration column is not among them)
};

struct TraceError {
    std::string message;  // names the file and, where it has one, the line
};

// Reads a whole sample trace after dropping its first burnIn rows. Refuses what is not one:
// rows of different lengths, non-numbers, a model number outside 1..9, shares that are not a
// composition. Returns false with the reason.
bool ReadTrace(const std::string& path, long long burnIn, Trace& trace, TraceError& error);

// The names of the quantities of a trace with n sources, in the order of Trace::columns:
// loglik, w, model, b_const, b_G1, b_G2, b_G1xG2, then x_<label> or x_1 ... x_n.
std::vector<std::string> VariableNames(int sources, const std::vector<std::string>& labels);

// One label per line (a final line end optional, blank lines refused); false with a reason.
bool ReadLabels(const std::string& path, std::vector<std::string>& labels, std::string& error);

}  // namespace diagnostics
