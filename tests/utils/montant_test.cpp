/*
 * Checks the whole-franc amount type at the edges of its 64-bit range and in its text forms. Most
 * tests walk a table of cases, unwrap the result with francs() and compare it with a plain number
 * or an empty optional. The tables cover saturating arithmetic, rounding from double, formatting
 * and parsing, and a final round trip ties text() back to parse(). The tests share no state beyond
 * the two limit constants and the helper that makes no-break spaces visible.
 */
#include "core/utils/montant.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace korvane;

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// "_" stands for U+00A0 and "^" for U+202F, so every space in an expectation is visible.
QString montantSpaced(const char* text) {
    // "1_000_FCFA" becomes 1, U+00A0, 000, U+00A0, FCFA. Both marks are replaced wherever they
    // occur, so a case cannot contain a literal underscore or caret.
    QString s = QString::fromUtf8(text);
    s.replace(QLatin1Char('_'), QChar(0x00A0));
    s.replace(QLatin1Char('^'), QChar(0x202F));
    return s;
}

} // namespace

TEST(Montant, ArithmeticSaturatesAtBothEnds) {
    struct Case {
        const char* what;
        Montant result;
        qint64 expected;
    };
    // The negative range is one wider than the positive one. So 0 - min and -min would be 2^63,
    // one past max, and are clamped, while -max and max * -1 fit exactly as min + 1 and must not
    // be.
    const Case cases[] = {
        {"max + 1", Montant::max() + 1, kMax},
        {"min - 1", Montant::min() - 1, kMin},
        {"max + max", Montant::max() + Montant::max(), kMax},
        {"min + min", Montant::min() + Montant::min(), kMin},
        {"0 - min", Montant{0} - Montant::min(), kMax},
        {"-min", -Montant::min(), kMax},
        {"-max", -Montant::max(), kMin + 1},
        {"|min|", Montant::min().abs(), kMax},
        {"|-1500|", Montant{-1500}.abs(), 1500},
        {"max * 2", Montant::max() * 2, kMax},
        {"min * 2", Montant::min() * 2, kMin},
        {"max * -1", Montant::max() * -1, kMin + 1},
        {"2^64 - 1 unsigned", Montant(std::numeric_limits<quint64>::max()), kMax},
        {"ordinary sum", Montant{1500} + 2500 - Montant{500}, 3500},
        {"ordinary product", Montant{12500} * 3, 37500},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result.francs(), c.expected) << c.what;

    // Each += and -= clamps at once and keeps no trace of the excess: max + 1 stays max, so taking
    // max away leaves 0 and not 1.
    Montant cumul = Montant::max();
    cumul += 1;
    EXPECT_EQ(cumul, Montant::max());
    cumul -= Montant::max();
    EXPECT_EQ(cumul, 0);
}

TEST(Montant, ARunningSumSaturatesOnceAtTheEnd) {
    // Stepwise saturation would end at 0 here; the wide total passes the bound and comes back.
    MontantSum sum;
    sum += Montant::max();
    sum += Montant::max();
    sum -= Montant::max();
    EXPECT_EQ(sum.value(), Montant::max());

    // The running total here is twice min, about -2^64, which 64 bits cannot hold; value() brings
    // it back to min.
    MontantSum below;
    below += Montant::min();
    below += Montant::min();
    EXPECT_EQ(below.value(), Montant::min());
}

TEST(Montant, ComparesWithPlainNumbersWithoutWrapping) {
    EXPECT_TRUE(Montant::max() < std::numeric_limits<quint64>::max());
    EXPECT_TRUE(Montant::min() < 0);
    // With built-in integers -1 would be converted to 2^64 - 1 and the two would compare equal, so
    // this fails if the operator falls back on the usual conversions.
    EXPECT_FALSE(Montant{-1} == std::numeric_limits<quint64>::max());
    EXPECT_EQ(Montant{25000}, 25000);
    EXPECT_GT(Montant{25000}, Montant{24999});
}

TEST(Montant, RoundsRealAmountsHalfAwayFromZeroAndSaturates) {
    struct Case {
        double value;
        std::optional<qint64> expected;
    };
    // -2.5 tells this rounding apart from floor(x + 0.5), which gives -2, and 2.5 from
    // half-to-even, which gives 2. Infinity still has a sign to saturate towards; NaN has none and
    // yields no amount.
    const Case cases[] = {
        {2.5, 3},
        {-2.5, -3},
        {2.4, 2},
        {-0.4, 0},
        {1e30, kMax},
        {-1e30, kMin},
        {std::numeric_limits<double>::infinity(), kMax},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto rounded = Montant::rounded(c.value);
        EXPECT_EQ(rounded ? std::optional<qint64>(rounded->francs()) : std::nullopt, c.expected) << c.value;
    }
}

TEST(Montant, TextGroupsDigitsWithNoBreakSpaces) {
    struct Case {
        qint64 francs;
        const char* text;
        const char* compact;
    };
    // The compact form starts at 1000 and keeps one decimal: 1234567 is 1.23 million, hence 1,2 M.
    // kMin has no positive counterpart in 64 bits, so its digits must come out right without a
    // plain negation.
    const Case cases[] = {
        {0, "0_FCFA", "0_FCFA"},
        {7, "7_FCFA", "7_FCFA"},
        {999, "999_FCFA", "999_FCFA"},
        {1000, "1_000_FCFA", "1,0_k_FCFA"},
        {-1500, "-1_500_FCFA", "-1,5_k_FCFA"},
        {1234567, "1_234_567_FCFA", "1,2_M_FCFA"},
        {kMax, "9_223_372_036_854_775_807_FCFA", "9223372036,9_Md_FCFA"},
        {kMin, "-9_223_372_036_854_775_808_FCFA", "-9223372036,9_Md_FCFA"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Montant(c.francs).text(), montantSpaced(c.text)) << c.francs;
        EXPECT_EQ(Montant(c.francs).compactText(), montantSpaced(c.compact)) << c.francs;
    }
    // Other pages group the same digits with another separator and add their own unit.
    EXPECT_EQ(Montant(-1234567).digits(QChar(0x202F)), montantSpaced("-1^234^567"));
    EXPECT_EQ(Montant(1234567).digits(QLatin1Char(' ')), "1 234 567");
    EXPECT_EQ(Montant(0).digits(QLatin1Char(' ')), "0");
}

TEST(Montant, ParseReadsWholeAmountsTypedOrFormatted) {
    struct Case {
        const char* text;
        std::optional<qint64> field;     // parse: an amount field
        std::optional<qint64> plain;     // parseWhole: a plain whole number
        std::optional<qint64> saturated; // parse, bounds for numbers beyond 64 bits
    };
    // Plain spaces and U+00A0 may group digits in parse, as may a currency suffix, but parseWhole
    // accepts neither. U+202F is refused by both, so digits() written with that separator does not
    // read back.
    const Case cases[] = {
        {"50000", 50000, 50000, 50000},
        {"  42  ", 42, 42, 42},
        {"+7", 7, 7, 7},
        {"-1500", -1500, -1500, -1500},
        {"0", 0, 0, 0},
        {"1 500", 1500, std::nullopt, 1500},
        {"1_234_567_FCFA", 1234567, std::nullopt, 1234567},
        {"2 000 XOF", 2000, std::nullopt, 2000},
        {"9223372036854775807", kMax, kMax, kMax},
        {"-9223372036854775808", kMin, kMin, kMin},
        // Refused by every reading but the saturating one past 64 bits.
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"_", std::nullopt, std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt, std::nullopt},
        {"12,5", std::nullopt, std::nullopt, std::nullopt},
        {"12.5", std::nullopt, std::nullopt, std::nullopt},
        {"1^234", std::nullopt, std::nullopt, std::nullopt},
        {"1e3", std::nullopt, std::nullopt, std::nullopt},
        {"0x1F", std::nullopt, std::nullopt, std::nullopt},
        {"35x000", std::nullopt, std::nullopt, std::nullopt},
        {"9223372036854775808", std::nullopt, std::nullopt, kMax},
        {"99999999999999999999", std::nullopt, std::nullopt, kMax},
        {"-99999999999999999999_FCFA", std::nullopt, std::nullopt, kMin},
    };
    for (const auto& c : cases) {
        const QString text = montantSpaced(c.text);
        const auto field = Montant::parse(text);
        const auto plain = Montant::parseWhole(text);
        EXPECT_EQ(field ? std::optional<qint64>(field->francs()) : std::nullopt, c.field) << c.text;
        EXPECT_EQ(plain ? std::optional<qint64>(plain->francs()) : std::nullopt, c.plain) << c.text;
        // Saturate only changes the answer for well-formed numbers out of range:
        // 9223372036854775808, one past max, becomes kMax, while "12,5" still gives nothing.
        const auto saturated = Montant::parse(text, Montant::BeyondRange::Saturate);
        EXPECT_EQ(saturated ? std::optional<qint64>(saturated->francs()) : std::nullopt, c.saturated)
            << c.text;
    }
    // What text() writes must be readable by parse() in its strict mode, including both limits,
    // where one digit more would be refused.
    for (qint64 francs : {qint64{0}, qint64{-1500}, qint64{1234567}, kMin, kMax})
        EXPECT_EQ(Montant::parse(Montant(francs).text()), Montant(francs)) << francs;
}
