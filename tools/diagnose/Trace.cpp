/*
 * Reads a whitespace-separated numeric sample trace and checks every line: the same column count
 * throughout, a whole non-negative iteration, a model from 1 to 9, w and each share within [0, 1],
 * and shares that add up to 1 within 1e-3. The first burnIn lines are checked but not kept. Kept
 * lines go column by column into Trace::columns, with the iteration held separately in
 * Trace::iteration. Any failure produces one message naming the path and line. The file also
 * builds the variable names and reads label files.
 */
#include "diagnose/Trace.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace diagnostics {

namespace {

// A line of a trace of 250 sources is under 4 KiB; anything this long is not a trace.
constexpr size_t MaxLine = 1 << 20;

// Calls stat first, so directories and other non-regular files are rejected with a reason before
// any open.
bool RegularFile(const std::string& path, std::string& why)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "it is a directory" : "it is not a regular file";
        return false;
    }
    return true;
}

bool Fail(TraceError& error, const std::string& path, long long line, const std::string& what)
{
    // A line of 0 leaves out the line part, for errors that concern the whole file.
    error.message = path + (line > 0 ? ": line " + std::to_string(line) : std::string()) + ": " + what;
    return false;
}

std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Quotes at most 40 characters of the token and marks a cut with an ellipsis.
std::string Shown(const char* token, size_t length)
{
    std::string s(token, std::min<size_t>(length, 40));
    return "\"" + s + (length > 40 ? "...\"" : "\"");
}

}  // namespace

// Seven fixed names come first, then one x_ name per source. With 3 sources and labels {"a"}, the
// names are x_a, x_2 and x_3.
std::vector<std::string> VariableNames(int sources, const std::vector<std::string>& labels)
{
    std::vector<std::string> names = {"loglik", "w", "model", "b_const", "b_G1", "b_G2", "b_G1xG2"};
    for (int s = 0; s < sources; ++s)
        names.push_back("x_" + (static_cast<size_t>(s) < labels.size() ? labels[static_cast<size_t>(s)]
                                                                        : std::to_string(s + 1)));
    return names;
}

bool ReadTrace(const std::string& path, long long burnIn, Trace& trace, TraceError& error)
{
    trace = Trace{};
    trace.path = path;
    std::string why;
    if (!RegularFile(path, why)) return Fail(error, path, 0, "can't read it: " + why + ".");
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(error, path, 0, std::string("can't open it: ") + std::strerror(errno) + ".");

    std::string line;
    long long number = 0;
    int width = -1;
    std::vector<double> values;
    while (true) {
        line.clear();
        char ch;
        bool any = false;
        // Characters are read one at a time so that the length limit applies before an overlong
        // line is stored. A final line without a newline still counts, because any is set.
        while (in.get(ch)) {
            any = true;
            if (ch == '\n') break;
            if (line.size() >= MaxLine)
                return Fail(error, path, number + 1, "the line is longer than any trace line.");
            line += ch;
        }
        if (!any) break;
        ++number;
        // Dropping a trailing CR accepts files with CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        values.clear();
        const char* p = line.c_str();
        while (true) {
            while (*p == ' ' || *p == '\t') ++p;
            if (!*p) break;
            const char* start = p;
            while (*p && *p != ' ' && *p != '\t') ++p;
            const std::string token(start, static_cast<size_t>(p - start));
            char* end = nullptr;
            const double v = std::strtod(token.c_str(), &end);
            // The whole token must parse and be finite, so "1.5x", "nan" and "inf" are rejected.
            if (*end || !std::isfinite(v))
                return Fail(error, path, number, "expected a number in column " + std::to_string(values.size() + 1)
                                                     + ", found " + Shown(start, token.size()) + ".");
            values.push_back(v);
        }
        if (values.empty()) {
            // A blank line is accepted only as the last line of the file.
            if (in.peek() == EOF) break;  // a blank last line
            return Fail(error, path, number, "the line is empty, expected a sample.");
        }
        const int n = static_cast<int>(values.size());
        // The first sample line fixes the width. Columns get one slot fewer than the width because
        // the iteration is stored apart.
        if (width < 0) {
            if (n < TraceFixedColumns + 2)
                return Fail(error, path, number, std::to_string(n) + " columns, a sample trace has at least "
                                                     + std::to_string(TraceFixedColumns + 2)
                                                     + " (iteration, log-likelihood, w, model, 4 coefficients, 2 or more shares).");
            width = n;
            trace.sources = n - TraceFixedColumns;
            trace.columns.assign(static_cast<size_t>(n - 1), {});
        } else if (n != width) {
            return Fail(error, path, number, std::to_string(n) + " columns, the lines before have "
                                                 + std::to_string(width) + ".");
        }
        // The engine writes the iteration as a 32-bit integer; anything else is not a trace.
        if (values[0] != std::floor(values[0]) || values[0] < 0 || values[0] > 2147483647.0)
            return Fail(error, path, number, "column 1 is " + Number(values[0])
                                                 + ", expected an iteration number: is this a sample trace (prefixUP.out)?");
        // values[3] is the fourth column, the model number.
        if (values[3] != std::floor(values[3]) || values[3] < 1 || values[3] > 9)
            return Fail(error, path, number, "column 4 is " + Number(values[3])
                                                 + ", expected a model number from 1 to 9: is this a sample trace (prefixUP.out)?");
        if (values[2] < 0 || values[2] > 1)
            return Fail(error, path, number, "column 3 (w) is " + Number(values[2]) + ", expected 0 to 1.");
        double sum = 0;
        for (int c = TraceFixedColumns; c < n; ++c) {
            if (values[static_cast<size_t>(c)] < 0 || values[static_cast<size_t>(c)] > 1)
                return Fail(error, path, number, "column " + std::to_string(c + 1) + " is "
                                                     + Number(values[static_cast<size_t>(c)])
                                                     + ", expected a share from 0 to 1.");
            sum += values[static_cast<size_t>(c)];
        }
        // The tolerance accepts small rounding in the written shares: 0.5 and 0.4999 add up to
        // 0.9999 and pass.
        if (std::fabs(sum - 1) > 1e-3)
            return Fail(error, path, number, "the shares in columns 9 to " + std::to_string(n) + " add up to "
                                                 + Number(sum) + ", expected 1: is this a sample trace (prefixUP.out)?");
        // burnIn counts sample lines read, and those lines are still validated above, so a bad
        // line inside the burn-in still fails.
        if (number <= burnIn) continue;
        trace.iteration.push_back(static_cast<long long>(values[0]));
        for (int c = 1; c < n; ++c) trace.columns[static_cast<size_t>(c - 1)].push_back(values[static_cast<size_t>(c)]);
    }
    // bad() separates a read error from the normal end of the file.
    if (in.bad()) return Fail(error, path, 0, std::string("can't read it: ") + std::strerror(errno) + ".");
    if (width < 0) return Fail(error, path, 0, "the file holds no sample.");
    if (trace.iteration.empty())
        return Fail(error, path, 0, "no sample is left after a burn-in of " + std::to_string(burnIn) + " rows.");
    return true;
}

bool ReadLabels(const std::string& path, std::vector<std::string>& labels, std::string& error)
{
    labels.clear();
    std::string why;
    if (!RegularFile(path, why)) {
        error = path + ": can't read it: " + why + ".";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string line;
    long long number = 0;
    // Each line is one label. A blank line, including a trailing one, is an error, and the number
    // of labels is compared with the sources later, in LoadChains.
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.size() > 200) {
            error = path + ": line " + std::to_string(number) + ": expected a source label (1 to 200 characters).";
            return false;
        }
        // Tabs become spaces so that a label cannot add a column to the tab-separated outputs.
        for (char& c : line)
            if (c == '\t') c = ' ';
        labels.push_back(line);
    }
    return true;
}

}  // namespace diagnostics
