// Posterior summaries and convergence diagnostics of a draws matrix (chains x iterations),
// with the names and definitions of the posterior R package: rank-normalised split R-hat
// (the larger of bulk and folded tail), bulk and tail ESS (Vehtari, Gelman, Simpson, Carpenter
// and Buerkner 2021), MCSE of the mean and R's type-7 quantiles. NaN stands for NA.
#pragma once

#include <vector>

namespace diagnostics {

// draws[c][i]: iteration i of chain c. Every chain has the same length.
using Draws = std::vector<std::vector<double>>;

// Of all draws pooled.
double Mean(const Draws& x);
double Median(const Draws& x);
double Sd(const Draws& x);
double Mad(const Draws& x);  // 1.4826 * median absolute deviation, as R's mad
double Quantile(const Draws& x, double prob);  // type 7

double Rhat(const Draws& x);
double EssBulk(const Draws& x);
double EssTail(const Draws& x);
double EssMean(const Draws& x);
double McseMean(const Draws& x);

// The building blocks, exposed for tests against the reference package.
Draws SplitChains(const Draws& x);  // each chain's halves as two chains (a middle draw dropped)
Draws ZScale(const Draws& x);       // normal scores of the pooled ranks, ties averaged
double RhatBasic(const Draws& x);   // classic potential scale reduction
double EssBasic(const Draws& x);    // Geyer's initial monotone sequence over the chains
double NormalQuantile(double p);    // as R's qnorm, p in (0, 1)

struct VariableSummary {
    double mean, median, sd, mad, q5, q95, rhat, essBulk, essTail, mcseMean;
};
VariableSummary Summarise(const Draws& x);

}  // namespace diagnostics
