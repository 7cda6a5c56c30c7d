/*
 * Turns amounts into display text and back. Whole amounts take their text from Montant, and a real
 * amount joins them once rounded, unless it is too large for 64 bits. Parsing strips gaps and
 * currency marks, then tries a whole number before a real one.
 */
#include "core/utils/currency_formatter.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace korvane {

namespace {

constexpr QChar kNoBreakSpace(0x00A0);
constexpr QChar kNarrowNoBreakSpace(0x202F);

} // namespace

QString CurrencyFormatter::format(qint64 amount) {
    return Montant(amount).text();
}

QString CurrencyFormatter::format(double amount) {
    // The bound sits just under the qint64 maximum of about 9.22e18.
    if (const auto whole = Montant::rounded(amount); whole && std::abs(amount) < 9.2e18)
        return whole->text();
    // Beyond 64 bits the digits come from the locale, which groups with U+202F.
    QString digits = QLocale(QLocale::French, QLocale::France).toString(amount, 'f', 0);
    digits.replace(kNarrowNoBreakSpace, kNoBreakSpace);
    digits.replace(QLatin1Char(','), kNoBreakSpace);
    return digits + kNoBreakSpace + QStringLiteral("FCFA");
}

QString CurrencyFormatter::formatCompact(qint64 amount) {
    return Montant(amount).compactText();
}

std::optional<ParsedAmount> CurrencyFormatter::parse(const QString& text) {
    static const QRegularExpression integerPattern(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    static const QRegularExpression realPattern(
        QStringLiteral("\\A[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?\\z"));

    QString cleaned = text;
    cleaned.remove(kNoBreakSpace);
    cleaned.remove(QLatin1Char(' '));
    cleaned.remove(QStringLiteral("FCFA"));
    cleaned.remove(QStringLiteral("XOF"));
    // The decimal comma becomes a point, so "1,5" reads as 1.5, while "1,234,567" ends up with two
    // points and matches neither pattern.
    cleaned.replace(QLatin1Char(','), QLatin1Char('.'));
    cleaned = cleaned.trimmed();

    if (integerPattern.match(cleaned).hasMatch()) {
        bool ok = false;
        const qint64 value = cleaned.toLongLong(&ok);
        if (ok)
            return ParsedAmount(value);
        // Too long for 64 bits: read on as a real number.
    }
    if (realPattern.match(cleaned).hasMatch()) {
        bool ok = false;
        const double value = cleaned.toDouble(&ok);
        if (ok && std::isfinite(value))
            return ParsedAmount(value);
    }
    return std::nullopt;
}

} // namespace korvane
