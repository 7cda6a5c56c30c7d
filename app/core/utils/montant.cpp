/*
 * Turns text and reals into whole amounts, and amounts into grouped or shortened text. The two
 * parsers differ in what they strip first, then share readWhole, which decides what counts as a
 * whole number. The writers work on the unsigned magnitude and put the sign in front themselves.
 */
#include "core/utils/montant.h"

#include <QRegularExpression>

#include <cmath>

namespace korvane {

namespace {

// Unsigned, so the most negative amount has a magnitude too.
quint64 magnitude(qint64 francs) {
    // Unsigned subtraction wraps, so -2^63 gives 2^63, where negating the qint64 would overflow.
    return francs < 0 ? quint64{0} - static_cast<quint64>(francs) : static_cast<quint64>(francs);
}

std::optional<Montant> readWhole(const QString& cleaned, Montant::BeyondRange beyond) {
    // ASCII digits only, and \z refuses a final line break that $ would let through.
    static const QRegularExpression pattern(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!pattern.match(cleaned).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = cleaned.toLongLong(&ok);
    if (ok)
        return Montant(value);
    // The pattern has already matched, so the conversion can only have failed on range.
    if (beyond == Montant::BeyondRange::Refuse)
        return std::nullopt;
    return cleaned.startsWith(QLatin1Char('-')) ? Montant::min() : Montant::max();
}

} // namespace

std::optional<Montant> Montant::rounded(double value) {
    if (std::isnan(value))
        return std::nullopt;
    // 2^63 is exact as a double: anything at or past it saturates.
    constexpr double bound = 9223372036854775808.0;
    // Both bounds are tested before the cast, which is undefined for a value out of range;
    // infinities end here too.
    if (value >= bound)
        return max();
    if (value < -bound)
        return min();
    return Montant(static_cast<qint64>(std::round(value)));
}

QString Montant::digits(QChar separator) const {
    const QString plain = QString::number(magnitude(francs_));
    QString grouped;
    grouped.reserve(plain.size() + plain.size() / 3 + 1);
    if (francs_ < 0)
        grouped += QLatin1Char('-');
    for (qsizetype i = 0; i < plain.size(); ++i) {
        // A separator goes wherever a multiple of three digits remains: "1234567" gets one before
        // the 2 and one before the 5.
        if (i > 0 && (plain.size() - i) % 3 == 0)
            grouped += separator;
        grouped += plain[i];
    }
    return grouped;
}

QString Montant::text() const {
    return digits() + noBreakSpace + QStringLiteral("FCFA");
}

QString Montant::compactText() const {
    const quint64 m = magnitude(francs_);
    quint64 divisor = 0;
    QString unit;
    if (m >= 1'000'000'000ULL) {
        divisor = 1'000'000'000ULL;
        unit = QStringLiteral("Md");
    } else if (m >= 1'000'000ULL) {
        divisor = 1'000'000ULL;
        unit = QStringLiteral("M");
    } else if (m >= 1'000ULL) {
        divisor = 1'000ULL;
        unit = QStringLiteral("k");
    } else {
        return text();
    }

    // Tenths of the quotient, a half rounded away from zero, all in integers so that no
    // binary fraction (1,15 stored as 1,149999…) decides the last digit.
    const quint64 whole = m / divisor;
    const quint64 rest = m % divisor;
    // Rounding may carry into the whole part: 1 960 has whole 1 and rest 960, so 10 + 10100 / 1000
    // = 20, written "2,0 k".
    const quint64 tenths = whole * 10 + (rest * 10 + divisor / 2) / divisor;

    QString compact;
    if (francs_ < 0)
        compact += QLatin1Char('-');
    compact += QString::number(tenths / 10) + QLatin1Char(',') + QString::number(tenths % 10);
    return compact + noBreakSpace + unit + noBreakSpace + QStringLiteral("FCFA");
}

std::optional<Montant> Montant::parse(const QString& text, BeyondRange beyond) {
    QString cleaned = text;
    // Spaces go before the currency words, so "1 000 F CFA" is read as well.
    cleaned.remove(noBreakSpace);
    cleaned.remove(QLatin1Char(' '));
    cleaned.remove(QStringLiteral("FCFA"));
    cleaned.remove(QStringLiteral("XOF"));
    return readWhole(cleaned.trimmed(), beyond);
}

std::optional<Montant> Montant::parseWhole(const QString& text) {
    return readWhole(text.trimmed(), BeyondRange::Refuse);
}

} // namespace korvane
