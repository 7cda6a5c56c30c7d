#include "core/utils/currency_formatter.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace korvane {

namespace {

constexpr QChar kNoBreakSpace(0x00A0);
constexpr QChar kNarrowNoBreakSpace(0x202F);

QLocale french() {
    return QLocale(QLocale::French, QLocale::France);
}

QString withCurrency(QString digits) {
    // The French locale groups with U+202F; amounts use U+00A0 everywhere.
    digits.replace(kNarrowNoBreakSpace, kNoBreakSpace);
    digits.replace(QLatin1Char(','), kNoBreakSpace);
    return digits + kNoBreakSpace + QStringLiteral("FCFA");
}

} // namespace

QString CurrencyFormatter::format(qint64 amount) {
    return withCurrency(french().toString(amount));
}

QString CurrencyFormatter::format(double amount) {
    QString digits = french().toString(amount, 'f', 0);
    // A small negative amount rounds to zero, which has no sign.
    if (digits == QLatin1String("-0"))
        digits = QStringLiteral("0");
    return withCurrency(digits);
}

QString CurrencyFormatter::formatCompact(qint64 amount) {
    // Unsigned, so the most negative amount has a magnitude too.
    const quint64 magnitude =
        amount < 0 ? quint64{0} - static_cast<quint64>(amount) : static_cast<quint64>(amount);

    quint64 divisor = 0;
    QString unit;
    if (magnitude >= 1'000'000'000ULL) {
        divisor = 1'000'000'000ULL;
        unit = QStringLiteral("Md");
    } else if (magnitude >= 1'000'000ULL) {
        divisor = 1'000'000ULL;
        unit = QStringLiteral("M");
    } else if (magnitude >= 1'000ULL) {
        divisor = 1'000ULL;
        unit = QStringLiteral("k");
    } else {
        return format(amount);
    }

    // Tenths of the quotient, a half rounded away from zero, all in integers so that no
    // binary fraction (1,15 stored as 1,149999…) decides the last digit.
    const quint64 whole = magnitude / divisor;
    const quint64 rest = magnitude % divisor;
    const quint64 tenths = whole * 10 + (rest * 10 + divisor / 2) / divisor;

    QString text;
    if (amount < 0)
        text += QLatin1Char('-');
    text += QString::number(tenths / 10) + QLatin1Char(',') + QString::number(tenths % 10);
    return text + kNoBreakSpace + unit + kNoBreakSpace + QStringLiteral("FCFA");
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
