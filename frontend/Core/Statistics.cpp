/*
 * Formats numbers with a fixed count of significant digits and finds the narrowest window over
 * sorted values, which gives the HPDI, the mode and the panel texts. A column's figures take two
 * passes: addPass1 over every value fixes the mean and the extremes, and addPass2 over the same
 * values sums squares around that mean and collects them. finishPass2 then sorts them, because the
 * window search needs ascending values. FormatConvergence hands the draws to the diagnostics
 * summary and only formats what it returns.
 */
#include "Core/Statistics.h"

#include "diagnose/Report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

QString GeneralNumberText(double v, int digits)
{
    if (v == 0.0)
        return QStringLiteral("0");
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // The clamp to 1..30 keeps all[digits], the digit after the last kept one, within the 40
    // digits written below.
    if (digits < 1)
        digits = 1;
    if (digits > 30)
        digits = 30;
    // The exact decimal digits of |v| (40 are plenty to tell a tie), rounded half away from zero
    // to the requested digits. to_chars, unlike printf, never uses the locale's decimal separator.
    char buffer[80];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(v), std::chars_format::scientific, 39);
    const std::string text(buffer, result.ptr);
    const size_t ePos = text.find('e');
    std::string all;
    for (size_t i = 0; i < ePos; ++i) {
        if (text[i] != '.')
            all.push_back(text[i]);
    }
    // |v| = 0.d1d2... x 10^e
    int e = std::stoi(text.substr(ePos + 1)) + 1;
    std::string mantissa = all.substr(0, static_cast<size_t>(digits));
    // A carry through nines turns them to zeros; past the first digit a leading 1 is inserted, the
    // length kept and e raised, so 9.999996 at 6 digits becomes mantissa 1 with e = 2, printed as
    // 10.
    if (all[static_cast<size_t>(digits)] >= '5') {
        int i = digits - 1;
        while (i >= 0 && mantissa[static_cast<size_t>(i)] == '9')
            mantissa[static_cast<size_t>(i--)] = '0';
        if (i >= 0) {
            ++mantissa[static_cast<size_t>(i)];
        } else {
            mantissa.insert(mantissa.begin(), '1');
            mantissa.pop_back();
            ++e;
        }
    }
    while (mantissa.size() > 1 && mantissa.back() == '0')
        mantissa.pop_back();

    std::string out = v < 0 ? "-" : "";
    // Fixed notation holds while e lies in -3..digits, so 0.0005 prints as 0.0005 but 0.00005 as
    // 5E-5, and 12345678 at 6 digits as 1.23457E7.
    if (e >= -3 && e <= digits) {
        if (e <= 0) {
            out += "0.";
            out.append(static_cast<size_t>(-e), '0');
            out += mantissa;
        } else {
            const size_t whole = static_cast<size_t>(e);
            if (mantissa.size() <= whole) {
                out += mantissa;
                out.append(whole - mantissa.size(), '0');
            } else {
                out += mantissa.substr(0, whole);
                out += '.';
                out += mantissa.substr(whole);
            }
        }
    } else {
        out += mantissa[0];
        if (mantissa.size() > 1) {
            out += '.';
            out += mantissa.substr(1);
        }
        out += 'E';
        out += std::to_string(e - 1);
    }
    return QString::fromStdString(out);
}

int IndexOfMin(const double* a, int n)
{
    int best = 0;
    // The strict comparison keeps the first index on a tie; n of 0 or 1 gives 0.
    for (int i = 1; i < n; ++i) {
        if (a[i] < a[best])
            best = i;
    }
    return best;
}

int IndexOfMax(const double* a, int n)
{
    int best = 0;
    for (int i = 1; i < n; ++i) {
        if (a[i] > a[best])
            best = i;
    }
    return best;
}

int ShortestWindow(const double* s, int n, int m)
{
    std::vector<double> widths(static_cast<size_t>(m));
    for (int k = 0; k < m; ++k)
        widths[static_cast<size_t>(k)] = s[n - m + k] - s[k];
    return IndexOfMin(widths.data(), m);
}

int WindowCount(long long percent, int n)
{
    if (percent < 0)
        percent = 0;
    const long long product = percent * static_cast<long long>(n);
    // Adding 99 before dividing rounds up: 5 per cent of 30 values is 150, giving 2 windows. The
    // clamps keep at least one window, and more than 100 per cent gives n windows of single
    // values.
    long long m = (product + 99) / 100;
    if (m < 1)
        m = 1;
    if (m > n)
        m = n;
    return static_cast<int>(m);
}

Interval NarrowestInterval(const std::vector<double>& sorted, long long leftOutPercent)
{
    const int n = static_cast<int>(sorted.size());
    if (n == 0)
        return {};
    const int m = WindowCount(leftOutPercent, n);
    const int k = ShortestWindow(sorted.data(), n, m);
    return {sorted[static_cast<size_t>(k)], sorted[static_cast<size_t>(n - m + k)]};
}

double ModeOf(const std::vector<double>& sorted)
{
    // Leaving out 95 per cent of 100 values gives 95 windows of 6 values each.
    const Interval w = NarrowestInterval(sorted, 95);
    return (w.lower + w.upper) / 2;
}

void ColumnStatistics::finishPass2()
{
    std::sort(sorted.begin(), sorted.end());
}

StatisticsTexts FormatStatistics(const ColumnStatistics& s, long long level, bool levelValid)
{
    StatisticsTexts t;
    if (s.n == 0)
        return t;
    t.mean = GeneralNumberText(s.mean, 6);
    t.min = GeneralNumberText(s.min, 6);
    t.max = GeneralNumberText(s.max, 6);
    // The sum of squares was taken around the pass-1 mean and is divided by n - 1.
    if (s.n > 1)
        t.variance = GeneralNumberText(s.sumSquares / static_cast<double>(s.n - 1), 6);
    if (!levelValid || s.sorted.empty())
        return t;
    // Level 90 leaves out 10 per cent; a level over 100 makes the percentage negative, which is
    // clamped to 0 and gives the whole range.
    const Interval hpdi = NarrowestInterval(s.sorted, 100 - level);
    t.hpdi = QStringLiteral("[") + GeneralNumberText(hpdi.lower, 4) + QStringLiteral(" ; ")
        + GeneralNumberText(hpdi.upper, 4) + QStringLiteral("]");
    t.width = GeneralNumberText(hpdi.upper - hpdi.lower, 6);
    t.mode = GeneralNumberText(ModeOf(s.sorted), 6);
    return t;
}

ConvergenceTexts FormatConvergence(const std::vector<std::vector<double>>& draws)
{
    ConvergenceTexts t;
    if (draws.empty() || draws.front().empty())
        return t;
    const diagnostics::VariableSummary s = diagnostics::Summarise(draws);
    const auto fixed = [](double v, int decimals) {
        return std::isnan(v) ? QStringLiteral("NA") : QString::number(v, 'f', decimals);
    };
    t.rhat = fixed(s.rhat, 3);
    t.essBulk = fixed(std::floor(s.essBulk), 0);
    t.essTail = fixed(std::floor(s.essTail), 0);
    t.mcse = std::isnan(s.mcseMean) ? QStringLiteral("NA") : GeneralNumberText(s.mcseMean, 3);
    t.interval = QStringLiteral("[") + GeneralNumberText(s.q5, 4) + QStringLiteral(" ; ")
        + GeneralNumberText(s.q95, 4) + QStringLiteral("]");
    // A NaN figure compares false, so it is never flagged.
    t.rhatShort = s.rhat >= diagnostics::RhatLimit;
    t.bulkShort = s.essBulk < diagnostics::EssLimit;
    t.tailShort = s.essTail < diagnostics::EssLimit;
    return t;
}
