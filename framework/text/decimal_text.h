#pragma once

// Strict readings of numbers written as text. A reading gives nothing rather than a guess:
// never NaN or ∞, never a value beyond its type's range.

#include <QString>
#include <QStringView>

#include <optional>

namespace korvane::text {

// Which characters separate the whole part from the decimals.
enum class DecimalSeparator {
    CommaOrPoint, // what people type: "12,5" or "12.5"
    PointOnly,    // what a web service writes: "22,5" reads as nothing
};

// After the surrounding blanks are trimmed: an optional "-", digits, at most one separator,
// digits, with at least one digit in all ("12", "12,5", ",5", "5,"). No "+", exponent, inner
// blank, percent sign, "nan" or "inf"; a value beyond a double's range gives nothing.
std::optional<double> readDecimal(QStringView text, DecimalSeparator separator);

// After the surrounding blanks are trimmed: an optional "-" and digits only, within the
// 64-bit range (checked before any conversion).
std::optional<qint64> readWholeNumber(QStringView text);

} // namespace korvane::text
