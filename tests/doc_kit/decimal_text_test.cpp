// Strict reading of decimals and whole numbers written as text.
#include "framework/text/decimal_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korvane::text;

namespace {

// Checks the readers that turn text into a double or a 64-bit integer, and above all what they
// refuse. Each decimal text is read in two modes, one taking a comma or a point and the other a
// point only, and an empty optional stands for a refusal. Further tests cover the limits of each
// type, where a text must be refused rather than become infinite or wrap round.
struct DecimalCase {
    // UTF-8, because one of the cases uses digits that are not ASCII.
    const char* text;
    std::optional<double> commaOrPoint;
    std::optional<double> pointOnly;
};

} // namespace

TEST(DecimalText, ReadsDecimalsInBothSeparatorModes) {
    const auto none = std::nullopt;
    const DecimalCase cases[] = {
        {"12", 12, 12},
        {"12,5", 12.5, none},
        {"12.5", 12.5, 12.5},
        {",5", 0.5, none},
        {".5", 0.5, 0.5},
        {"5,", 5, none},
        {"5.", 5, 5},
        {"-4,25", -4.25, none},
        {"-.5", -0.5, -0.5},
        {"  12,5 ", 12.5, none},
        {"\t22.5\n", 22.5, 22.5},
        {"20,01", 20.01, none},
        {"007", 7, 7},
        {"-0", 0, 0},
        // Refused in both modes.
        {"", none, none},
        {"   ", none, none},
        {",", none, none},
        {".", none, none},
        {"-", none, none},
        {"-,", none, none},
        {"1,2,3", none, none},
        {"1.2.3", none, none},
        {"1.2,3", none, none},
        {"+5", none, none},
        {"1e3", none, none},
        {"1E3", none, none},
        {"nan", none, none},
        {"NaN", none, none},
        {"inf", none, none},
        {"-inf", none, none},
        {"Infinity", none, none},
        {"0x10", none, none},
        {"12 5", none, none},
        {"1 000", none, none},
        {"12%", none, none},
        {"--5", none, none},
        {"5-", none, none},
        {"١٢", none, none}, // digits of another script
    };
    for (const DecimalCase& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // An empty optional never equals one holding 0, so a refusal cannot pass for a zero. The
        // two zeros do compare equal, so the case -0 says nothing about the sign of the result.
        EXPECT_EQ(readDecimal(text, DecimalSeparator::CommaOrPoint), c.commaOrPoint) << c.text;
        EXPECT_EQ(readDecimal(text, DecimalSeparator::PointOnly), c.pointOnly) << c.text;
    }
}

TEST(DecimalText, TextsBeyondADoubleAreRefusedNeverInfinite) {
    // A 1 and 399 nines make 400 digits, about 2 × 10^399, while a double ends near 1.8 × 10^308.
    const QString huge = QStringLiteral("1") + QString(399, QLatin1Char('9'));
    for (DecimalSeparator mode : {DecimalSeparator::CommaOrPoint, DecimalSeparator::PointOnly}) {
        EXPECT_EQ(readDecimal(huge, mode), std::nullopt);
        EXPECT_EQ(readDecimal(QStringLiteral("-") + huge, mode), std::nullopt);
        EXPECT_EQ(readDecimal(huge + QStringLiteral(".5"), mode), std::nullopt);
    }
    // The largest finite double written out in full still reads.
    const QString largest = QString::number(std::numeric_limits<double>::max(), 'f', 0);
    // This is the other side of the limit: 309 digits that must not be refused for their length
    // alone.
    const auto read = readDecimal(largest, DecimalSeparator::PointOnly);
    ASSERT_TRUE(read.has_value());
    // Exact equality is meant, as the value has to survive the trip through text unchanged.
    EXPECT_EQ(*read, std::numeric_limits<double>::max());
}

TEST(DecimalText, ReadsWholeNumbersWithinSixtyFourBits) {
    const auto none = std::nullopt;
    // The limits are tried on both sides: -9223372036854775808 reads although its magnitude is one
    // more than the largest positive value, so negating a magnitude read as qint64 would not do.
    // The text 18446744073709551616 is 2^64, which wraps to 0 in 64-bit arithmetic, so the
    // overflow has to be noticed while reading. A closing point, as in 4., is refused here
    // although the decimal reader takes 5. as a number.
    const struct {
        const char* text;
        std::optional<qint64> expected;
    } cases[] = {
        {"4", 4},
        {"-4", -4},
        {" 42 ", 42},
        {"0", 0},
        {"-0", 0},
        {"0007", 7},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", none},
        {"-9223372036854775809", none},
        {"18446744073709551616", none},
        {"1234567890123456789012345", none},
        {"", none},
        {"-", none},
        {"+5", none},
        {"4.5", none},
        {"4,5", none},
        {"4.", none},
        {"1e3", none},
        {"12 5", none},
        {"abc", none},
        {"0x10", none},
        {"nan", none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readWholeNumber(QString::fromUtf8(c.text)), c.expected) << c.text;
}
