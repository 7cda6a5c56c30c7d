/*
 * Writes real numbers with a decimal comma, rounding on decimal text instead of in binary
 * arithmetic. A value is first spelled with its shortest digits, then cut and carried as
 * characters, and the resulting sign and digits feed both the display texts and the count of
 * hundredths. Values that are not finite give empty text or no value.
 */
#include "core/utils/decimal_formatter.h"

#include "framework/text/decimal_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace korvane {

namespace {

// A value as its sign and decimal digits, `decimals` of them after the point.
struct Rounded {
    bool negative = false;
    std::string digits; // at least decimals + 1 of them
    int decimals = 0;

    std::string whole() const { return digits.substr(0, digits.size() - size_t(decimals)); }
    std::string fraction() const { return digits.substr(digits.size() - size_t(decimals)); }
};

// The shortest digits that read back as `value`, written out in fixed notation: 1e300 is a
// one and 300 zeros, not the binary value's 301 exact digits.
std::string shortestWriting(double value) {
    // The shortest scientific form of a double takes at most 24 characters, so the conversion
    // cannot run out of room.
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::scientific);
    const std::string scientific(buffer.data(), result.ptr); // "-1.2345e-05"
    const size_t e = scientific.find('e');
    const bool negative = scientific.front() == '-';
    std::string digits = scientific.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    // The exponent plus one is the number of digits before the point. For 1.2345e-05 it is -4, so
    // four zeros go between "0." and "12345", giving 0.000012345.
    const int wholeDigits = std::stoi(scientific.substr(e + 1)) + 1;
    std::string fixed;
    if (wholeDigits <= 0)
        fixed = "0." + std::string(size_t(-wholeDigits), '0') + digits;
    else if (size_t(wholeDigits) >= digits.size())
        fixed = digits + std::string(size_t(wholeDigits) - digits.size(), '0');
    else
        fixed = digits.substr(0, size_t(wholeDigits)) + '.' + digits.substr(size_t(wholeDigits));
    return negative ? '-' + fixed : fixed;
}

// Rounding follows the digits a reader sees: 1.005 is stored slightly below that figure, yet its
// fraction "005" has a 5 as the first dropped digit, so two decimals give 1.01.
std::optional<Rounded> rounded(double value, int decimals) {
    if (!std::isfinite(value))
        return std::nullopt;
    std::string written = shortestWriting(value);
    Rounded out;
    out.decimals = decimals;
    if (!written.empty() && written.front() == '-') {
        out.negative = true;
        written.erase(0, 1);
    }
    const size_t point = written.find('.');
    const std::string whole = written.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : written.substr(point + 1);
    const bool up = fraction.size() > size_t(decimals) && fraction[size_t(decimals)] >= '5';
    // Cuts a long fraction or pads a short one with zeros, so the digits can be split again by
    // counting from the right. It must come after the test above, which reads the first dropped
    // digit.
    fraction.resize(size_t(decimals), '0');
    out.digits = whole + fraction;
    if (up) {
        // Half away from zero: the magnitude's last kept digit goes up, carrying leftwards.
        auto digit = out.digits.rbegin();
        for (; digit != out.digits.rend() && *digit == '9'; ++digit)
            *digit = '0';
        // Running off the front means every digit was a 9: 9.995 gives "999", which turns to "000"
        // and gains a leading 1, read as 10.00.
        if (digit == out.digits.rend())
            out.digits.insert(out.digits.begin(), '1');
        else
            ++*digit;
    }
    // A small negative such as -0.004 rounds to zero and must not show as "-0,00".
    if (out.digits.find_first_not_of('0') == std::string::npos)
        out.negative = false;
    return out;
}

QString written(const std::optional<Rounded>& value) {
    if (!value)
        return {};
    std::string text = value->negative ? "-" : "";
    text += value->whole();
    if (value->decimals > 0)
        text += ',' + value->fraction();
    return QString::fromStdString(text);
}

} // namespace

QString DecimalFormatter::twoDecimals(double value) {
    return written(rounded(value, 2));
}

QString DecimalFormatter::oneDecimal(double value) {
    return written(rounded(value, 1));
}

QString DecimalFormatter::upToTwoDecimals(double value) {
    QString text = twoDecimals(value);
    if (text.isEmpty())
        return text;
    // The comma is always present here, so it stops the loop before the whole part loses zeros:
    // "100,00" becomes "100," and then "100".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char(',')))
        text.chop(1);
    return text;
}

QString DecimalFormatter::shortest(double value) {
    if (!std::isfinite(value))
        return {};
    QString text = QString::fromStdString(shortestWriting(value)).replace(QLatin1Char('.'), QLatin1Char(','));
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

std::optional<qint64> DecimalFormatter::hundredths(double value) {
    const std::optional<Rounded> figure = rounded(value, 2);
    if (!figure)
        return std::nullopt;
    // Without the point, the digits kept to two decimals are already the value times 100: 12.345
    // rounds to "1235".
    const std::string text = (figure->negative ? "-" : "") + figure->digits;
    return text::readWholeNumber(QString::fromStdString(text));
}

} // namespace korvane
