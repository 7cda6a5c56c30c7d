#pragma once

#include "core/utils/montant.h"

#include <QString>

#include <concepts>
#include <optional>
#include <type_traits>
#include <variant>

namespace korvane {

// What an amount field read: a whole number when the text held one, else a real number.
class ParsedAmount {
public:
    explicit ParsedAmount(qint64 value)
        : value_(value) {}
    explicit ParsedAmount(double value)
        : value_(value) {}

    bool isInteger() const { return std::holds_alternative<qint64>(value_); }
    // Only meaningful when isInteger().
    qint64 integer() const { return std::get<qint64>(value_); }
    double toDouble() const {
        return isInteger() ? static_cast<double>(std::get<qint64>(value_)) : std::get<double>(value_);
    }

    friend bool operator==(const ParsedAmount&, const ParsedAmount&) = default;

private:
    std::variant<qint64, double> value_;
};

// Amounts in whole francs CFA as display text, and back: the texts are Montant's.
class CurrencyFormatter {
public:
    // "1 234 567 FCFA", every gap a U+00A0; no amount gives "0 FCFA".
    static QString format(qint64 amount);
    static QString format(Montant amount) { return amount.text(); }
    static QString format(const std::optional<Montant>& amount) { return amount.value_or(Montant{}).text(); }
    // A real amount is rounded to a whole number first (a half away from zero).
    static QString format(double amount);
    static QString format(std::nullopt_t) { return format(qint64{0}); }
    static QString format(const std::optional<qint64>& amount) { return format(amount.value_or(0)); }
    static QString format(const std::optional<double>& amount) {
        return amount ? format(*amount) : format(qint64{0});
    }
    template <std::integral T>
    requires(std::is_signed_v<T> || sizeof(T) < sizeof(qint64)) static QString format(T amount) {
        return format(static_cast<qint64>(amount));
    }
    template <std::floating_point T> static QString format(T amount) {
        return format(static_cast<double>(amount));
    }

    // Printed documents: "-1 234 567", ordinary spaces between groups, no currency.
    static QString formatDocument(qint64 amount) { return Montant(amount).digits(QLatin1Char(' ')); }
    static QString formatDocument(Montant amount) { return amount.digits(QLatin1Char(' ')); }

    // "1,5 k FCFA", "12,3 M FCFA", "1,0 Md FCFA"; below a thousand, the full form.
    static QString formatCompact(qint64 amount);

    // Reads back what format() gives, and what users type in amount fields.
    static std::optional<ParsedAmount> parse(const QString& text);
};

} // namespace korvane
