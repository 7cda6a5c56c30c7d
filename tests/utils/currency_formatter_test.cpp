/*
 * Checks how amounts in FCFA become text and how text becomes an amount again. Full and compact
 * formatting are compared with tables of exact strings, in which a small helper makes the special
 * spaces visible. Parsing is tested on formatted and typed input, on round trips through the full
 * format, and on texts it must refuse. The compact form loses digits, so it belongs to the refused
 * ones.
 */
#include "core/utils/currency_formatter.h"

#include <gtest/gtest.h>

#include <limits>

using namespace korvane;

namespace {

// Test texts write "_" for U+00A0 and "^" for U+202F, so every space in an expectation is visible.
QString spaced(const char* text) {
    // Decoded first, then substituted, so the placeholders become single QChars. An underscore or
    // caret can't be tested literally through this helper.
    QString s = QString::fromUtf8(text);
    s.replace(QLatin1Char('_'), QChar(0x00A0));
    s.replace(QLatin1Char('^'), QChar(0x202F));
    return s;
}

// An ordinary space and U+202F both count as spaces for isSpace(), so either one fails the check;
// an amount must not break across lines.
bool onlyNoBreakSpaces(const QString& s) {
    for (QChar c : s)
        if (c.isSpace() && c != QChar(0x00A0))
            return false;
    return true;
}

} // namespace

TEST(CurrencyFormat, WholeAmountsGroupedWithNoBreakSpaces) {
    struct Case {
        qint64 amount;
        const char* expected;
    };
    // Grouping starts at four digits, and the sign doesn't count as one: -999 has no separator.
    // The smallest qint64 is included because its magnitude doesn't fit in a qint64, so simply
    // negating it would overflow.
    const Case cases[] = {
        {0, "0_FCFA"},
        {500, "500_FCFA"},
        {1000, "1_000_FCFA"},
        {1234567, "1_234_567_FCFA"},
        {-1500, "-1_500_FCFA"},
        {-999, "-999_FCFA"},
        {std::numeric_limits<qint64>::max(), "9_223_372_036_854_775_807_FCFA"},
        {std::numeric_limits<qint64>::min(), "-9_223_372_036_854_775_808_FCFA"},
    };
    for (const auto& c : cases) {
        const QString text = CurrencyFormatter::format(c.amount);
        EXPECT_EQ(text, spaced(c.expected)) << c.amount;
        EXPECT_TRUE(onlyNoBreakSpaces(text)) << c.amount;
    }
}

TEST(CurrencyFormat, NothingGivenReadsAsZero) {
    EXPECT_EQ(CurrencyFormatter::format(std::nullopt), spaced("0_FCFA"));
    EXPECT_EQ(CurrencyFormatter::format(std::optional<qint64>{}), spaced("0_FCFA"));
    EXPECT_EQ(CurrencyFormatter::format(std::optional<double>{}), spaced("0_FCFA"));
    EXPECT_EQ(CurrencyFormatter::format(std::optional<qint64>{25000}), spaced("25_000_FCFA"));
}

TEST(CurrencyFormat, RealAmountsRoundHalfAwayFromZero) {
    struct Case {
        double amount;
        const char* expected;
    };
    // The halves used here are exact in binary, so the results depend on the rounding rule alone.
    // 1499.5 becomes 1500 and gains a separator, which shows that grouping follows rounding.
    const Case cases[] = {
        {2.5, "3_FCFA"},
        {-2.5, "-3_FCFA"},
        {0.5, "1_FCFA"},
        {2.4, "2_FCFA"},
        {1499.5, "1_500_FCFA"},
        {1234567.5, "1_234_568_FCFA"},
        // Rounds to zero: no sign in front.
        {-0.4, "0_FCFA"},
        {-0.0, "0_FCFA"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CurrencyFormatter::format(c.amount), spaced(c.expected)) << c.amount;
    EXPECT_EQ(CurrencyFormatter::format(std::optional<double>{2.5}), spaced("3_FCFA"));
}

TEST(CurrencyFormat, NegativeAmountsTakeTheLocaleMinusSign) {
    const QString text = CurrencyFormatter::format(qint64{-1500});
    // Stops here on an empty text, since front() needs at least one character.
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(text.front(), QChar(0x002D));
    EXPECT_EQ(text.mid(1), CurrencyFormatter::format(qint64{1500}));
}

TEST(CurrencyFormatCompact, DividesKeepsOneDecimalAndNeverCarries) {
    struct Case {
        qint64 amount;
        const char* expected;
    };
    // The unit is chosen from the amount before rounding: 999950 is 999.95 thousand, which rounds
    // to 1000,0 k and doesn't move up to 1,0 M. 1150 must give 1,2, although the double nearest to
    // 1.15 lies just below it and would round to 1,1.
    const Case cases[] = {
        {0, "0_FCFA"},
        {999, "999_FCFA"},
        {-999, "-999_FCFA"},
        {1000, "1,0_k_FCFA"},
        {1500, "1,5_k_FCFA"},
        {-1000, "-1,0_k_FCFA"},
        // A half goes away from zero on the decimal value itself.
        {1150, "1,2_k_FCFA"},
        {1250, "1,3_k_FCFA"},
        {-1250, "-1,3_k_FCFA"},
        {1149, "1,1_k_FCFA"},
        {999950, "1000,0_k_FCFA"},
        {999949, "999,9_k_FCFA"},
        {1000000, "1,0_M_FCFA"},
        {12345678, "12,3_M_FCFA"},
        {-2500000, "-2,5_M_FCFA"},
        {999999999, "1000,0_M_FCFA"},
        {1000000000, "1,0_Md_FCFA"},
        {1050000000, "1,1_Md_FCFA"},
        {123456789012, "123,5_Md_FCFA"},
        {std::numeric_limits<qint64>::max(), "9223372036,9_Md_FCFA"},
        {std::numeric_limits<qint64>::min(), "-9223372036,9_Md_FCFA"},
    };
    for (const auto& c : cases) {
        const QString text = CurrencyFormatter::formatCompact(c.amount);
        EXPECT_EQ(text, spaced(c.expected)) << c.amount;
        EXPECT_TRUE(onlyNoBreakSpaces(text)) << c.amount;
    }
}

TEST(CurrencyParse, ReadsFormattedAndTypedAmounts) {
    struct Case {
        const char* text;
        ParsedAmount expected;
    };
    // Comma and point both work as the decimal mark, and the currency may be FCFA, XOF or absent.
    // Whole numbers are expected as integers, others as reals.
    const Case cases[] = {
        {"1_234_567_FCFA", ParsedAmount(qint64{1234567})},
        {"-1_500_FCFA", ParsedAmount(qint64{-1500})},
        {"0_FCFA", ParsedAmount(qint64{0})},
        {"12,5", ParsedAmount(12.5)},
        {"1 234,5 XOF", ParsedAmount(1234.5)},
        {"  42  ", ParsedAmount(qint64{42})},
        {"12.5", ParsedAmount(12.5)},
        {"+7", ParsedAmount(qint64{7})},
        // Beyond 64 bits: still a number, as a real.
        {"99999999999999999999", ParsedAmount(1e20)},
    };
    for (const auto& c : cases) {
        const auto parsed = CurrencyFormatter::parse(spaced(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

TEST(CurrencyParse, FormatRoundTripsToTheSameInteger) {
    // The minimum is the hard case: read as a positive number before applying the sign, it would
    // exceed the qint64 range.
    for (qint64 amount :
         {qint64{0}, qint64{7}, qint64{-1500}, qint64{1234567}, std::numeric_limits<qint64>::min()}) {
        const auto parsed = CurrencyFormatter::parse(CurrencyFormatter::format(amount));
        ASSERT_TRUE(parsed.has_value()) << amount;
        ASSERT_TRUE(parsed->isInteger()) << amount;
        EXPECT_EQ(parsed->integer(), amount);
    }
}

TEST(CurrencyParse, RefusesWhatIsNotANumber) {
    // U+202F is not accepted as a group separator, unlike U+00A0, and a point and a comma can't be
    // mixed. Hexadecimal, NaN and infinity are refused even though general number readers may take
    // them.
    const char* const refused[] = {
        "",
        "_",
        "FCFA",
        "abc",
        "-",
        ".",
        "1^234",
        "1.234,5",
        "12 abc",
        "1,2,3",
        "0x1F",
        "NaN",
        "Infinity",
        "1e999",
        // The compact form is display-only.
        "1,5_k_FCFA",
    };
    for (const char* text : refused)
        EXPECT_EQ(CurrencyFormatter::parse(spaced(text)), std::nullopt) << text;
}
