// The gamma law on the log scale, for the improved sampler: digamma, trigamma, a draw of
// log y, its density, and the standardisation that carries log y along a change of shape.
// Digamma and trigamma: the recurrence up to 10, then their asymptotic series.
// Shapes range from below 1e-200 to above 1e200, so everything works on logs and no
// difference of large numbers is formed.
#include <cmath>

#include "model/Improved.h"
#include "random/ranlib.h"

namespace {

constexpr double HalfLogTwoPi = 0.91893853320467274178;

// A uniform in (0, 1).
double OpenUniform()
{
    float u;
    do u = genunit();
    while (u >= 1.0f);
    return (double)u;
}

// t - (e^t - 1), without the cancellation of the two near t = 0.
double TMinusExpm1(double t)
{
    if (std::fabs(t) < 1e-3) {
        const double t2 = t * t;
        return -t2 * (0.5 + t * (1.0 / 6.0 + t * (1.0 / 24.0 + t * (1.0 / 120.0))));
    }
    return t - std::expm1(t);
}

// a log a - a - log Gamma(a): by Stirling's series where its terms are large and cancel.
double StirlingPart(double a, double logA)
{
    if (a < 10.0) return a * logA - a - std::lgamma(a);
    const double r = 1.0 / a, r2 = r * r;
    const double series = r * (1.0 / 12.0 - r2 * (1.0 / 360.0 - r2 * (1.0 / 1260.0 - r2 / 1680.0)));
    return 0.5 * logA - HalfLogTwoPi - series;
}

}  // namespace

double Digamma(double a)
{
    double shift = 0.0;
    while (a < 10.0) {
        shift -= 1.0 / a;
        a += 1.0;
    }
    const double r = 1.0 / a, r2 = r * r;
    const double series =
        r2 * (1.0 / 12.0 - r2 * (1.0 / 120.0 - r2 * (1.0 / 252.0 - r2 * (1.0 / 240.0 - r2 / 132.0))));
    return shift + std::log(a) - 0.5 * r - series;
}

double Trigamma(double a)
{
    double shift = 0.0;
    while (a < 10.0) {
        shift += 1.0 / (a * a);
        a += 1.0;
    }
    const double r = 1.0 / a, r2 = r * r;
    const double series =
        r * (1.0 + r * (0.5 + r * (1.0 / 6.0 - r2 * (1.0 / 30.0 - r2 * (1.0 / 42.0 - r2 * (1.0 / 30.0 - r2 * 5.0 / 66.0))))));
    return shift + series;
}

LogGammaScale LogGammaScaleOf(double logA)
{
    const double a = std::exp(logA);
    LogGammaScale g;
    g.mean = Digamma(a);
    // 1/a^2 overflows for the smallest shapes: trigamma(a) = 1/a^2 + trigamma(1 + a).
    if (a < 1e-8) g.logSd = -logA + 0.5 * std::log1p(a * a * Trigamma(1.0 + a));
    else g.logSd = 0.5 * std::log(Trigamma(a));
    return g;
}

double CarryLogY(double logY, double fromLogA, double toLogA, double& change)
{
    const LogGammaScale from = LogGammaScaleOf(fromLogA), to = LogGammaScaleOf(toLogA);
    const double carried = to.mean + std::exp(to.logSd - from.logSd) * (logY - from.mean);
    change = (LogGammaLogDensity(carried, toLogA) + to.logSd) - (LogGammaLogDensity(logY, fromLogA) + from.logSd);
    return carried;
}

double LogGammaLogDensity(double logY, double logA)
{
    // a log y - y - log Gamma(a) = (a log a - a - log Gamma(a)) + a (t - (e^t - 1)), t = log y - log a
    const double a = std::exp(logA);
    return StirlingPart(a, logA) + a * TMinusExpm1(logY - logA);
}

double LogGammaDraw(double a)
{
    // Not a shape: no draw (a loop on it would never end); the state check reports it.
    if (!(a > 0.0) || !(a < HUGE_VAL)) return std::log(a);
    if (a < 1.0) {
        // y = y1 u^(1/a) with y1 ~ Gamma(a + 1): its log never underflows.
        const double logY1 = LogGammaDraw(a + 1.0);
        return logY1 + std::log(OpenUniform()) / a;
    }
    // Marsaglia and Tsang's squeeze-free method, in double whatever the shape.
    const double d = a - 1.0 / 3.0;
    const double c = 1.0 / std::sqrt(9.0 * d);
    for (;;) {
        const double z = (double)genstdnorm();
        const double t = 1.0 + c * z;
        if (t <= 0.0) continue;
        const double v = t * t * t;
        const double logU = std::log(OpenUniform());
        if (logU < 0.5 * z * z + d - d * v + d * std::log(v)) return std::log(d) + std::log(v);
    }
}
