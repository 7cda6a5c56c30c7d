/*
 * Turns user or service text into numbers, giving nothing for anything malformed. Decimals are
 * first rewritten into a plain ASCII form and then converted by the standard library; whole
 * numbers are accumulated digit by digit with a range check ahead of each step.
 */
#include "framework/text/decimal_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace korvane::text {

namespace {

// Accepts ASCII digits only, unlike QChar::isDigit, so narrowing to char and subtracting '0' are
// both exact.
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

std::optional<double> readDecimal(QStringView text, DecimalSeparator separator) {
    const QStringView written = text.trimmed();
    std::string ascii;
    ascii.reserve(size_t(written.size()) + 2);
    qsizetype at = 0;
    if (at < written.size() && written[at] == QLatin1Char('-')) {
        ascii += '-';
        ++at;
    }
    bool digits = false;
    bool separated = false;
    for (; at < written.size(); ++at) {
        const QChar c = written[at];
        if (isDigit(c)) {
            digits = true;
            ascii += char(c.unicode());
            continue;
        }
        const bool isSeparator = c == QLatin1Char('.') ||
                                 (c == QLatin1Char(',') && separator == DecimalSeparator::CommaOrPoint);
        // A second separator ends the reading, so "1.234,5" gives nothing rather than a guess at
        // grouping.
        if (!isSeparator || separated)
            return std::nullopt;
        separated = true;
        // std::from_chars ignores the locale and knows only the point: "12,5" becomes "12.5".
        ascii += '.';
    }
    if (!digits)
        return std::nullopt;

    double value = 0;
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (error != std::errc() || end != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> readWholeNumber(QStringView text) {
    const QStringView written = text.trimmed();
    qsizetype at = 0;
    const bool negative = !written.isEmpty() && written[0] == QLatin1Char('-');
    if (negative)
        ++at;
    if (at == written.size())
        return std::nullopt;
    // The magnitude is gathered unsigned, so the most negative value has one too.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 magnitude = 0;
    for (; at < written.size(); ++at) {
        const QChar c = written[at];
        if (!isDigit(c))
            return std::nullopt;
        const quint64 digit = c.unicode() - '0';
        // Tests magnitude * 10 + digit <= limit without overflowing. For a last digit 8 after
        // 922337203685477580, the positive bound is 922337203685477579 and refuses it, while the
        // negative one is 922337203685477580 and accepts it.
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // Unsigned subtraction wraps, so 5 becomes 2^64 - 5, which converts to -5; the lowest value
    // needs no special case.
    if (negative)
        return qint64(quint64{0} - magnitude);
    return qint64(magnitude);
}

} // namespace korvane::text
