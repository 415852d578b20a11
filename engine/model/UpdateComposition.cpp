// Composition and mating-tendency updates (AlphaX, x, w) and the draw helpers the
// Metropolis-Hastings moves share.
#include <cmath>

#include "model/model.h"
#include "random/ranlib.h"

// Proposes and tests Metropolis-Hastings moves for AlphaX, the shares x and the mating tendency w,
// and supplies the uniform and index draws they share. A composition move draws two sources,
// re-places x[s] in a window and gives t the difference; UpdateX then rebuilds each individual's
// L0, L1 and L2 into S.ProposedLik, and TestComposition accepts through AcceptProposedRecords. The
// w move writes every individual's log at the proposed w into S.ProposedLogL, and
// AcceptMatingProposal copies them in after the test. An accepted x or w move sets S.LogLikelihood
// to the sum of the proposed logs.
float DrawScratchUniform(SamplerState& S)
{
    do S.ScratchUniform = genunit();
    while (S.ScratchUniform >= 1.0f);
    return S.ScratchUniform;
}

// K must be at least 1; the result is uniform over 0 to K-1.
int DrawIndex(int K)
{
    int k;
    // The product is formed in double: a float product can round up to K.
    do k = (int)((double)genunit() * K);
    while (k > K - 1);
    return k;
}

int DrawOtherIndex(int K, int first)
{
    int k;
    // Redraws until k differs from first, so each of the other K-1 indices is equally likely; this
    // needs K >= 2, which UpdateX and UpdateP check first.
    do k = (int)((double)genunit() * K);
    while (k == first || k > K - 1);
    return k;
}

bool MetropolisTest(SamplerState& S, double r)
{
    const float V = DrawScratchUniform(S);
    // Any r >= 0 always accepts, and V = 0 gives a log of minus infinity, which also accepts; for
    // r < 0 acceptance has chance exp(r).
    return std::log((double)V) <= r;
}

ProposalWindow ShareWindow(double xs, double xt, float epsilon)
{
    ProposalWindow win;
    // hi is xs plus the smaller of xt and epsilon, so s gains no more than t holds; for example xs
    // = 0.3, xt = 0.05, epsilon = 0.1 gives hi = 0.35 and lo = 0.2.
    win.hi = (xs + xt > xs + epsilon) ? xs + epsilon : xs + xt;
    if (win.hi > 0.99999) win.hi = 0.99999;
    // This floor can exceed xs + xt when both are tiny, which leaves a negative share for t that
    // ProposeComposition catches.
    if (win.hi < 0.00001) win.hi = 0.00001;
    win.lo = (xs - epsilon > 0.0) ? xs - epsilon : 0.0;
    return win;
}

ProposalWindow ShareReverseWindow(double xs, double xt, float epsilon)
{
    ProposalWindow win;
    // The reverse move's window, at the proposed shares: capped at 1.0 rather than 0.99999, and
    // with no floor.
    win.hi = (xs + xt > xs + epsilon) ? xs + epsilon : xs + xt;
    if (win.hi > 1.0) win.hi = 1.0;
    win.lo = (xs - epsilon > 0.0) ? xs - epsilon : 0.0;
    return win;
}

ProposalWindow MatingWindow(double w, float epsilon)
{
    ProposalWindow win;
    // For example w = 0.95 and epsilon = 0.1 give [0.85, 1.0], width 0.15.
    win.hi = (w + epsilon > 1.0) ? 1.0 : w + epsilon;
    win.lo = (w - epsilon < 0.0) ? 0.0 : w - epsilon;
    return win;
}

void UpdateAlphaX(SamplerState& S, float& AcceptAlphaX)
{
    const int n = S.NumSources;
    // cfg.alphax is the variance of the random walk on log AlphaX.
    const double step = std::sqrt(S.cfg.alphax);
    for (int s = 0; s < n; ++s) {
        double A = 0.0;
        // A is summed again for each s because an accepted earlier step has changed AlphaX.
        for (int j = 0; j < n; ++j) A += S.AlphaX[j];

        const double cur = S.AlphaX[s];
        const double z = genstdnorm();
        // The multiplicative step keeps AlphaX positive.
        const double prop = cur * std::exp(step * z);

        // The dNew and dOld terms form the normal prior of log AlphaX around mu[s]; the rest of r
        // is the change in the Dirichlet log density of x when AlphaX[s] moves from cur to prop.
        const double dNew = std::log(prop) - S.mu[s];
        const double dOld = std::log(cur) - S.mu[s];
        // No Jacobian: the prior is on log AlphaX and the step is symmetric there.
        const double r = -(dNew * dNew - dOld * dOld) / (2.0 * S.AlphaVariance)
                         + std::log(S.x[s]) * (prop - cur)
                         + log_gamma((float)(A - cur + prop)) + log_gamma((float)cur)
                         - log_gamma((float)A) - log_gamma((float)prop);

        if (MetropolisTest(S, r)) {
            S.AlphaX[s] = prop;
            S.AlphaXAcceptCount[s] += 1.0f;
        }
    }
    double sum = 0.0;
    for (int s = 0; s < n; ++s) sum += S.AlphaXAcceptCount[s];
    // The counts are not reset here, so this is the mean count per source accumulated over all
    // calls.
    AcceptAlphaX = (float)(sum / n);
}

bool ProposeComposition(SamplerState& S, CompositionProposal& prop)
{
    const double* x = S.x;
    double* xp = S.ProposedX;
    const int n = S.NumSources;
    const float eps = S.cfg.epsilon_x;
    const int s = DrawIndex(n);
    const int t = DrawOtherIndex(n, s);
    const ProposalWindow win = ShareWindow(x[s], x[t], eps);

    // xp differs from x only at s and t.
    for (int j = 0; j < n; ++j) xp[j] = x[j];
    const float U = DrawScratchUniform(S);
    xp[s] = win.lo + U * (win.hi - win.lo);
    // t takes the remainder, so x[s] + x[t] and the sum of all shares are unchanged.
    xp[t] = x[s] + x[t] - xp[s];
    prop = CompositionProposal{s, t, win};
    // Below 0.00001 the window's floor exceeds x[s] + x[t]: a negative share is no
    // composition, so the move fails here, without a likelihood or a test.
    return !(x[s] + x[t] < 0.00001 && xp[t] < 0.0);
}

void TestComposition(SamplerState& S, const CompositionProposal& prop, long double total, int32_t& AcceptX)
{
    const int n = S.NumSources;
    const double* xp = S.ProposedX;
    // x and the total are those of before the proposal: the order makes no difference.
    const double T_old = (double)(DirichletLogDensity(S.x, S.AlphaX, n) + S.LogLikelihood);
    const ProposalWindow rev = ShareReverseWindow(xp[prop.s], xp[prop.t], S.cfg.epsilon_x);
    const double T_new = (double)(DirichletLogDensity(xp, S.AlphaX, n) + total);
    // The Hastings term is the log reverse density minus the log forward density, each 1/width; a
    // forward width of 0.15 and a reverse width of 0.2 add log 5 - log 6.67, about -0.29.
    const double r = std::log(1.0 / (rev.hi - rev.lo)) + (T_new - T_old)
                     - std::log(1.0 / (prop.win.hi - prop.win.lo));

    // On rejection x, the records and the total stay as they were; the next proposal overwrites
    // ProposedX and ProposedLik.
    if (!MetropolisTest(S, r)) return;
    for (int j = 0; j < n; ++j) S.x[j] = xp[j];
    AcceptProposedRecords(S);
    S.LogLikelihood = total;
    AcceptX += 1;
}

void UpdateX(SamplerState& S, int32_t& AcceptX)
{
    // No second source to trade share with: no move, and no draws.
    if (S.NumSources < 2) return;
    CompositionProposal prop;
    if (!ProposeComposition(S, prop)) return;
    const int s = prop.s, t = prop.t;
    // Only in F1 runs do L1 and L2 depend on x.
    const bool f1 = S.cfg.Generation != 0;
    const double* x = S.x;
    const double* xp = S.ProposedX;

    // The genotype probabilities stay long double: over many loci they underflow a double.
    long double total = 0.0L;
    for (int i = 0; i < S.NumMixture; ++i) {
        const IndividualLikelihood& cur = S.Lik[i];
        IndividualLikelihood& next = S.ProposedLik[i];
        const long double P_s = SingleSourceProb(S, i, s);
        const long double P_t = SingleSourceProb(S, i, t);
        // L0 is linear in the shares, so only the s and t contributions are swapped.
        next.L0 = cur.L0 - x[s] * P_s + xp[s] * P_s - x[t] * P_t + xp[t] * P_t;
        if (f1) {
            // L1 weighs each source by its squared share.
            next.L1 = cur.L1 - (x[s] * x[s]) * P_s + (xp[s] * xp[s]) * P_s
                      - (x[t] * x[t]) * P_t + (xp[t] * xp[t]) * P_t;
            // The pair term is rebuilt in full from xp.
            next.L2 = L2Term(S, xp, i);
        } else {
            next.L1 = cur.L1;
            next.L2 = cur.L2;
        }
        next.LogL = IndividualLogL(S, next.L0, next.L1, next.L2, S.w);
        total += next.LogL;
    }
    TestComposition(S, prop, total, AcceptX);
}

void UpdateW(SamplerState& S, int32_t& AcceptW)
{
    // w is a parameter of F1 runs only; in F0 it stays 1.
    if (S.cfg.Generation == 0) return;
    const float eps = S.cfg.epsilon_w;

    const ProposalWindow win = MatingWindow(S.w, eps);
    const float U = DrawScratchUniform(S);
    const double wp = win.lo + U * (win.hi - win.lo);

    // This fills S.ProposedLogL, which is used only if the test accepts.
    const long double total = MatingProposalLogs(S, wp);

    // The reverse window is centred on wp; for example w = 0.95 proposing wp = 0.9 gives a forward
    // width of 0.15 and a reverse width of 0.2.
    const ProposalWindow rev = MatingWindow(wp, eps);
    const double r = (double)(std::log(1.0 / (rev.hi - rev.lo)) + (total - S.LogLikelihood)
                              - std::log(1.0 / (win.hi - win.lo)));

    if (!MetropolisTest(S, r)) return;
    AcceptMatingProposal(S, wp, total);
    AcceptW += 1;
}

long double MatingProposalLogs(SamplerState& S, double w)
{
    long double total = 0.0L;
    for (int i = 0; i < S.NumMixture; ++i) {
        const IndividualLikelihood& r = S.Lik[i];
        // The record terms are reused because only w changes.
        S.ProposedLogL[i] = (double)IndividualLogL(S, r.L0, r.L1, r.L2, w);
        total += S.ProposedLogL[i];
    }
    return total;
}

void AcceptMatingProposal(SamplerState& S, double w, long double total)
{
    S.w = w;
    S.LogLikelihood = total;
    // L0, L1 and L2 do not depend on w, so only LogL is replaced.
    for (int i = 0; i < S.NumMixture; ++i) S.Lik[i].LogL = S.ProposedLogL[i];
}
