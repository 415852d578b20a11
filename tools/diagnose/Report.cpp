/*
 * Loads several trace files into a ChainSet whose chains share a column count and are cut to one
 * length. Each column is then turned into Draws across the chains and summarised as a table row.
 * The model column is not summarised as a number; instead each model 1 to 9 becomes an indicator
 * variable whose mean is its probability, along with the spread of that probability between
 * chains. The rows feed a tab-separated table and a verdict checked against the limits.
 * Separately, the raw draws can be exported in two text layouts.
 */
#include "diagnose/Report.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace diagnostics {

namespace {

// Index 2 of Trace::columns, which omits the iteration column, matches "model" at index 2 of
// VariableNames.
constexpr size_t ModelColumn = 2;  // in Trace::columns

// NaN prints as "NA", the way R writes missing values. Exact uses 12 significant digits so that
// exported draws keep more precision than the table.
std::string Number(double v)
{
    if (std::isnan(v)) return "NA";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

std::string Exact(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.12g", v);
    return text;
}

// Closes the file in every case. Both the stream's error flag and fclose's result count, and the
// message uses errno from whichever call set it.
bool Finish(FILE* f, const std::string& path, std::string& error)
{
    const bool written = !std::ferror(f);
    const int closed = std::fclose(f);
    if (!written || closed != 0) {
        error = path + ": couldn't write it: " + std::strerror(errno) + ".";
        return false;
    }
    return true;
}

}  // namespace

bool LoadChains(const std::vector<std::string>& paths, long long burnIn,
                const std::vector<std::string>& labels, ChainSet& set, std::string& error)
{
    // The set is reset so nothing from a previous call remains in it.
    set = ChainSet{};
    for (const std::string& path : paths) {
        Trace t;
        TraceError e;
        if (!ReadTrace(path, burnIn, t, e)) {
            error = e.message;
            return false;
        }
        // Every trace must have as many sources as the first. The message reports full column
        // counts, which are sources plus TraceFixedColumns.
        if (!set.chains.empty() && t.sources != set.chains.front().sources) {
            error = path + ": " + std::to_string(t.sources + TraceFixedColumns) + " columns, but "
                  + set.chains.front().path + " has " + std::to_string(set.chains.front().sources + TraceFixedColumns)
                  + ": the chains must come from one configuration.";
            return false;
        }
        set.chains.push_back(std::move(t));
    }
    if (set.chains.empty()) {
        error = "no trace given.";
        return false;
    }
    const int sources = set.chains.front().sources;
    // Empty labels are allowed and give numbered names. Otherwise there must be exactly one label
    // per source.
    if (!labels.empty() && static_cast<int>(labels.size()) != sources) {
        error = "the labels name " + std::to_string(labels.size()) + " sources, the traces hold "
              + std::to_string(sources) + ".";
        return false;
    }
    set.names = VariableNames(sources, labels);
    // Lengths of 1000 and 900, for example, cut both chains to 900 and record a note. The
    // iteration vector and every column are resized together so that rows stay aligned.
    size_t shortest = set.chains.front().iteration.size(), longest = shortest;
    for (const Trace& t : set.chains) {
        shortest = std::min(shortest, t.iteration.size());
        longest = std::max(longest, t.iteration.size());
    }
    if (shortest != longest) {
        std::string lengths;
        for (const Trace& t : set.chains) lengths += (lengths.empty() ? "" : ", ") + std::to_string(t.iteration.size());
        set.notes.push_back("The chains hold " + lengths + " draws: each is cut to its first "
                            + std::to_string(shortest) + ".");
        for (Trace& t : set.chains) {
            t.iteration.resize(shortest);
            for (auto& column : t.columns) column.resize(shortest);
        }
    }
    return true;
}

Draws ColumnDraws(const ChainSet& set, size_t column)
{
    Draws d;
    for (const Trace& t : set.chains) d.push_back(t.columns[column]);
    return d;
}

// Equality is exact; ReadTrace only accepts whole numbers from 1 to 9 in this column.
Draws ModelDraws(const ChainSet& set, int model)
{
    Draws d = ColumnDraws(set, ModelColumn);
    for (auto& chain : d)
        for (double& v : chain) v = v == model ? 1.0 : 0.0;
    return d;
}

std::vector<TableRow> DiagnosticTable(const ChainSet& set)
{
    const double NA = std::nan("");
    std::vector<TableRow> rows;
    for (size_t c = 0; c < set.names.size(); ++c) {
        // Names and columns share one order, so the model column is skipped here and reported
        // through the indicator rows below.
        if (c == ModelColumn) continue;
        rows.push_back({set.names[c], Summarise(ColumnDraws(set, c)), NA});
    }
    // chainSpread is the largest minus the smallest per-chain mean. Chain probabilities of 0.20
    // and 0.26 give 0.06. lo starts at 1 and hi at 0 because every mean of an indicator lies in
    // [0, 1].
    for (int m = 1; m <= 9; ++m) {
        const Draws d = ModelDraws(set, m);
        double lo = 1, hi = 0;
        for (const auto& chain : d) {
            const double p = Mean({chain});
            lo = std::min(lo, p);
            hi = std::max(hi, p);
        }
        rows.push_back({"model_" + std::to_string(m), Summarise(d), hi - lo});
    }
    return rows;
}

std::string FormatTable(const std::vector<TableRow>& rows)
{
    std::string out = "variable\tmean\tmedian\tsd\tmad\tq5\tq95\trhat\tess_bulk\tess_tail\tmcse_mean\tchain_spread\n";
    for (const TableRow& r : rows) {
        const VariableSummary& s = r.s;
        // Each of the first eleven fields is followed by a tab, and chainSpread ends the line,
        // giving twelve columns to match the header.
        for (const std::string& field : {r.variable, Number(s.mean), Number(s.median), Number(s.sd), Number(s.mad),
                                         Number(s.q5), Number(s.q95), Number(s.rhat), Number(s.essBulk),
                                         Number(s.essTail), Number(s.mcseMean)})
            out += field + "\t";
        out += Number(r.chainSpread) + "\n";
    }
    return out;
}

std::string Verdict(const std::vector<TableRow>& rows, size_t chains)
{
    std::vector<std::string> short_;
    double spread = 0;
    std::string spreadModel;
    for (const TableRow& r : rows) {
        // Model rows only contribute the largest spread and the model it belongs to; every other
        // row is checked against RhatLimit and EssLimit.
        if (r.variable.rfind("model_", 0) == 0) {
            if (r.chainSpread > spread) {
                spread = r.chainSpread;
                spreadModel = r.variable;
            }
            continue;
        }
        std::string why;
        if (r.s.rhat >= RhatLimit) why += "R-hat " + Number(r.s.rhat);
        // ESS is floored for display, so 399.7 shows as 399 and does not look like it meets the
        // limit.
        if (r.s.essBulk < EssLimit) why += (why.empty() ? "" : ", ") + std::string("bulk ESS ") + Number(std::floor(r.s.essBulk));
        if (r.s.essTail < EssLimit) why += (why.empty() ? "" : ", ") + std::string("tail ESS ") + Number(std::floor(r.s.essTail));
        if (!why.empty()) short_.push_back(r.variable + " (" + why + ")");
    }
    std::string out;
    // Spread only counts with more than one chain.
    const bool spreadOff = chains > 1 && spread > ModelSpreadLimit;
    if (short_.empty() && !spreadOff) {
        out = "Verdict: every quantity has R-hat below " + Number(RhatLimit) + " and bulk and tail ESS of at least "
            + Number(EssLimit) + ".";
        if (chains < 2) out += " With one chain this is weak evidence: run four (trellin --chains 4) to be sure.";
        return out + "\n";
    }
    out = "Verdict: the chains are not yet long enough to trust.\n";
    if (!short_.empty()) {
        out += "  Short of R-hat < " + Number(RhatLimit) + " or ESS >= " + Number(EssLimit) + ": ";
        for (size_t i = 0; i < short_.size(); ++i) out += (i ? ", " : "") + short_[i];
        out += ".\n";
    }
    if (spreadOff) {
        char text[160];
        std::snprintf(text, sizeof text, "  The chains' model probabilities differ by up to %.3f (%s).\n", spread,
                      spreadModel.c_str());
        out += text;
    }
    out += "  Try: longer chains (a larger sample size or thinning interval, and a longer burn-in)";
    // The advice names a chain-count option only while there are fewer than four chains.
    out += chains < 4 ? "; more chains (trellin --chains 4)" : "; more chains";
    out += "; then run orvanta-diagnose again.\n";
    return out;
}

bool WriteDraws(const ChainSet& set, const std::string& path, std::string& error)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        error = path + ": couldn't create it: " + std::strerror(errno) + ".";
        return false;
    }
    // .chain and .iteration are 1-based positions rather than the trace's own iteration numbers,
    // and .draw counts on from 1 across all chains.
    std::fputs(".chain\t.iteration\t.draw", f);
    for (const std::string& n : set.names) std::fprintf(f, "\t%s", n.c_str());
    std::fputc('\n', f);
    long long draw = 0;
    for (size_t c = 0; c < set.chains.size(); ++c) {
        const Trace& t = set.chains[c];
        for (size_t i = 0; i < t.iteration.size(); ++i) {
            std::fprintf(f, "%zu\t%zu\t%lld", c + 1, i + 1, ++draw);
            for (const auto& column : t.columns) std::fprintf(f, "\t%s", Exact(column[i]).c_str());
            std::fputc('\n', f);
        }
    }
    return Finish(f, path, error);
}

// Each log's first column is the trace's own iteration number. Writing stops at the first file
// that fails, and logs already written stay on disk.
bool WriteTracerLogs(const ChainSet& set, const std::string& prefix, std::string& error)
{
    for (size_t c = 0; c < set.chains.size(); ++c) {
        const std::string path = prefix + "_chain" + std::to_string(c + 1) + ".log";
        FILE* f = std::fopen(path.c_str(), "w");
        if (!f) {
            error = path + ": couldn't create it: " + std::strerror(errno) + ".";
            return false;
        }
        const Trace& t = set.chains[c];
        std::fputs("state", f);
        for (const std::string& n : set.names) std::fprintf(f, "\t%s", n.c_str());
        std::fputc('\n', f);
        for (size_t i = 0; i < t.iteration.size(); ++i) {
            std::fprintf(f, "%lld", t.iteration[i]);
            for (const auto& column : t.columns) std::fprintf(f, "\t%s", Exact(column[i]).c_str());
            std::fputc('\n', f);
        }
        if (!Finish(f, path, error)) return false;
    }
    return true;
}

}  // namespace diagnostics
