/*
 * These tests cover the helpers that link an epsilon value's text with a 0 to 100 track bar.
 * leadingNumber reads the leading number as strtod would, but with "." as the decimal separator
 * whatever the locale. shortestText prints a value with as few digits as it needs. trackPosition
 * maps a value to a bar position, and trackValue maps a position back, so that each position's
 * value writes back as its own hundredths.
 */
#include "Window/EpsilonLink.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cmath>
#include "CommaLocale.h"

namespace {

// Text with no leading number, such as "", "abc" or ".", reads as 0. "0,5" also reads as 0,
// because the comma ends the number. Overflow gives infinity and underflow gives 0.
TEST(LeadingNumber, ReadsTheLeadingNumericPartLikeStrtod)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"0.3", 0.3}, {"2", 2}, {".5", 0.5}, {"5.", 5}, {"  0.25", 0.25}, {"0.55abc", 0.55},
        {"1.2.3", 1.2}, {"", 0}, {"abc", 0}, {".", 0}, {"1e2", 100}, {"+0.4", 0.4}, {"-0.4", -0.4},
        {"0,5", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << c.text;
    EXPECT_TRUE(std::isinf(leadingNumber("1e999")));
    EXPECT_EQ(leadingNumber("1e-999"), 0.0);
}

TEST(LeadingNumber, IgnoresTheLocalesDecimalSeparator)
{
    // The strtod check confirms that the comma locale took effect, so the next line truly tests
    // that leadingNumber ignores it.
    WITH_COMMA_LOCALE(LC_NUMERIC);
    // The locale's strtod stops at the point: the reader must not be it.
    EXPECT_EQ(std::strtod("0.75", nullptr), 0.0);
    EXPECT_DOUBLE_EQ(leadingNumber("0.75"), 0.75);
}

// Products such as 57 × 0.01 and 100 × 0.01 must still print as "0.57" and "1", not with trailing
// float noise.
TEST(ShortestText, AsFewDigitsAsTheValueNeeds)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1"}, {0.25, "0.25"}, {0.4, "0.4"}, {0.0, "0"}, {0.57, "0.57"},
        {57 * 0.01, "0.57"}, {29 * 0.01, "0.29"}, {0.06, "0.06"}, {100 * 0.01, "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortestText(c.value).toStdString(), c.text) << c.value;
}

// The position is the value times 100, truncated. So 0.559 gives 55, and 0.001 gives 0. Negatives
// and NaN clamp to 0, while values over 1 and infinity clamp to 100.
TEST(TrackPosition, HundredfoldTruncatedWithin0To100)
{
    const struct {
        double value;
        int position;
    } cases[] = {
        {0.3, 30}, {0.1, 10}, {0.06, 6}, {0.55, 55}, {0.559, 55}, {1, 100}, {2, 100},
        {0, 0}, {-0.5, 0}, {0.001, 0}, {0.57, 56},  // 0.57 × 100 is just below 57
    };
    for (const auto& c : cases)
        EXPECT_EQ(trackPosition(c.value), c.position) << c.value;
    EXPECT_EQ(trackPosition(std::nan("")), 0);
    EXPECT_EQ(trackPosition(HUGE_VAL), 100);
}

// Each position's value is compared with its hundredths printed to 15 significant digits; for
// example, position 29 must give "0.29".
TEST(TrackValue, EveryPositionRoundTripsThroughItsText)
{
    // What a move of the track bar writes reads back as the same hundredths.
    for (int position = 0; position <= 100; ++position)
        EXPECT_EQ(shortestText(trackValue(position)), QString::number(position / 100.0, 'g', 15)) << position;
}

}  // namespace
