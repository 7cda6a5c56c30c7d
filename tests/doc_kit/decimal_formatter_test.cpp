// Figures with a decimal comma, rounded half away from zero on the decimal writing.
#include "core/utils/decimal_formatter.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using korvane::DecimalFormatter;

// Checks the four writers and the hundredths reader of DecimalFormatter against written figures.
// Tables fix the rounding rule for halves, negative values, zeros and values that are not finite,
// where the writers give an empty text and hundredths gives nothing. The last test ties the two
// sides together by rebuilding the text from the hundredths over many values from 0 to 20, so that
// a printed figure and a figure used in sums cannot drift apart.
TEST(DecimalFormatter, TwoDecimalsRoundTheWritingHalfAwayFromZero) {
    // The last finite case wants a 1 and 300 zeros, although the double nearest 1e300 is not
    // exactly that power of ten: the digits come from the short decimal writing, not from the full
    // binary expansion. The case 9.995 makes the carry run through to a new leading digit.
    const struct {
        double value;
        QString expected;
    } cases[] = {
        {12.125, QStringLiteral("12,13")},
        {1.005, QStringLiteral("1,01")}, // held as 1.00499…: printf gives 1.00
        {2.675, QStringLiteral("2,68")}, // held as 2.67499…: printf gives 2.67
        {8, QStringLiteral("8,00")},
        {11.625, QStringLiteral("11,63")},
        {-2.675, QStringLiteral("-2,68")},
        {-0.001, QStringLiteral("0,00")},
        {-0.0, QStringLiteral("0,00")},
        {0.1 + 0.2, QStringLiteral("0,30")},
        {9.995, QStringLiteral("10,00")},
        {-99.999, QStringLiteral("-100,00")},
        {1234567.891, QStringLiteral("1234567,89")},
        {1e300, QStringLiteral("1") + QString(300, QLatin1Char('0')) + QStringLiteral(",00")},
        {std::numeric_limits<double>::quiet_NaN(), QString()},
        {std::numeric_limits<double>::infinity(), QString()},
    };
    // QString compares a null and an empty text as equal, so the NaN and infinity cases accept
    // either.
    for (const auto& c : cases)
        EXPECT_EQ(DecimalFormatter::twoDecimals(c.value), c.expected) << c.value;
}

TEST(DecimalFormatter, OneDecimalUpToTwoDecimalsAndShortest) {
    EXPECT_EQ(DecimalFormatter::oneDecimal(6.25), QStringLiteral("6,3"));
    EXPECT_EQ(DecimalFormatter::oneDecimal(17.76), QStringLiteral("17,8"));
    EXPECT_EQ(DecimalFormatter::oneDecimal(-0.04), QStringLiteral("0,0"));
    EXPECT_EQ(DecimalFormatter::oneDecimal(19.96), QStringLiteral("20,0"));

    // Rounding comes first and closing zeros are dropped afterwards: 1.999 becomes 2,00 and then
    // 2, while 7.25 keeps both digits. A value that rounds to zero loses its sign too, so -0.004
    // gives 0.
    const struct {
        double value;
        const char* expected;
    } upTo[] = {{30, "30"}, {22.5, "22,5"}, {7.25, "7,25"}, {0, "0"},     {1.999, "2"},
                {13.333, "13,33"}, {100, "100"}, {-0.004, "0"}, {-2.5, "-2,5"}, {10.005, "10,01"}};
    for (const auto& c : upTo)
        EXPECT_EQ(DecimalFormatter::upToTwoDecimals(c.value), QString::fromUtf8(c.expected)) << c.value;

    const struct {
        double value;
        const char* expected;
    } shortestCases[] = {{12.5, "12,5"}, {12.25, "12,25"}, {2.5, "2,5"}, {3, "3"}, {0.1, "0,1"}, {-0.0, "0"}};
    for (const auto& c : shortestCases)
        EXPECT_EQ(DecimalFormatter::shortest(c.value), QString::fromUtf8(c.expected)) << c.value;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(DecimalFormatter::oneDecimal(nan), QString());
    EXPECT_EQ(DecimalFormatter::upToTwoDecimals(nan), QString());
    EXPECT_EQ(DecimalFormatter::shortest(-std::numeric_limits<double>::infinity()), QString());
}

TEST(DecimalFormatter, HundredthsAreTheFigurePrinted) {
    // The sum is made in floating point on purpose: whatever tiny error it carries, the result
    // must be exactly 3000.
    EXPECT_EQ(DecimalFormatter::hundredths(16.1 + 13.8 + 0.1), 3000);
    EXPECT_EQ(DecimalFormatter::hundredths(9.996), 1000);
    EXPECT_EQ(DecimalFormatter::hundredths(1.005), 101);
    EXPECT_EQ(DecimalFormatter::hundredths(-2.675), -268);
    EXPECT_EQ(DecimalFormatter::hundredths(-0.001), 0);
    // Doubles of this size lie 16 apart, so the literal is held as 92233720368547760. Its
    // hundredths, 9223372036854776000, pass the largest qint64, 9223372036854775807, and nothing
    // may be returned.
    EXPECT_EQ(DecimalFormatter::hundredths(92233720368547758.07), std::nullopt);
    EXPECT_EQ(DecimalFormatter::hundredths(1e300), std::nullopt);
    EXPECT_EQ(DecimalFormatter::hundredths(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
}

TEST(DecimalFormatter, TextAndHundredthsAgreeOverGrades) {
    // Holds for figures of zero or more only, since a negative one would put a sign on the
    // remainder as well. The padding to two digits matters: 1205 gives 12 and 5, written 12,05.
    auto printed = [](qint64 hundredths) {
        return QStringLiteral("%1,%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    };
    // The fixed seed makes a failure come back on the next run.
    std::mt19937_64 draw(20260914);
    std::uniform_real_distribution<double> grade(0, 20);
    std::vector<double> values;
    for (int i = 0; i < 100000; ++i)
        values.push_back(grade(draw));
    // Every thousandth, where the halves lie.
    for (int i = 0; i <= 20000; ++i)
        values.push_back(i / 1000.0);
    for (double value : values) {
        const auto figure = DecimalFormatter::hundredths(value);
        // The figure is dereferenced just below, so an empty one has to stop the test here.
        ASSERT_TRUE(figure.has_value()) << value;
        ASSERT_EQ(DecimalFormatter::twoDecimals(value), printed(*figure)) << value;
    }
    EXPECT_EQ(DecimalFormatter::hundredths(0.125), 13);
    EXPECT_EQ(DecimalFormatter::hundredths(19.995), 2000);
}
