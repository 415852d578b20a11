// The diagnostic table of a set of chains, its plain-language verdict and the exports for
// other tools (posterior's draws layout, trace viewers' logs).
#pragma once

#include <string>
#include <vector>

#include "diagnose/Convergence.h"
#include "diagnose/Trace.h"

namespace diagnostics {

// Thresholds of Vehtari et al. (2021).
constexpr double RhatLimit = 1.01;
constexpr double EssLimit = 400;
// Between-chain difference of a model probability worth a remark.
constexpr double ModelSpreadLimit = 0.03;

struct ChainSet {
    std::vector<Trace> chains;  // all cut to the same length
    std::vector<std::string> names;  // VariableNames of the set
    std::vector<std::string> notes;  // what was done to the draws, for the user
};

// Reads every trace (dropping burnIn rows of each) and cuts them to the shortest.
bool LoadChains(const std::vector<std::string>& paths, long long burnIn,
                const std::vector<std::string>& labels, ChainSet& set, std::string& error);

// Column c of Trace::columns over the chains.
Draws ColumnDraws(const ChainSet& set, size_t column);
// 1 where the draw's model is m (1 to 9), else 0.
Draws ModelDraws(const ChainSet& set, int model);

struct TableRow {
    std::string variable;
    VariableSummary s;
    double chainSpread;  // model rows: the largest difference between the chains' means; else NaN
};

// loglik, w, the coefficients, the shares, then model_1 ... model_9.
std::vector<TableRow> DiagnosticTable(const ChainSet& set);

// Tab-separated, with its header row; NA for NaN.
std::string FormatTable(const std::vector<TableRow>& rows);

// Which quantities fall short and what to try; a line that says so when none does.
std::string Verdict(const std::vector<TableRow>& rows, size_t chains);

// .chain .iteration .draw and the variables, tab-separated (posterior's as_draws_df layout).
bool WriteDraws(const ChainSet& set, const std::string& path, std::string& error);
// One log per chain, prefix_chainK.log, first column "state" (the iteration).
bool WriteTracerLogs(const ChainSet& set, const std::string& prefix, std::string& error);

}  // namespace diagnostics
