#pragma once

#include <QChar>
#include <QString>

#include <compare>
#include <concepts>
#include <limits>
#include <optional>

namespace korvane {

template <class T>
concept WholeNumber = std::integral<T> && !std::same_as<T, bool>;

// An amount in whole francs CFA. Sums, differences and products saturate at the 64-bit bounds, so
// absurd amounts read from the wire give bounded figures rather than an overflow. It reads as its
// francs wherever a plain number is expected (the wire, the store, counts), so the edges keep
// their qint64.
class Montant {
public:
    static constexpr QChar noBreakSpace{0x00A0};
    // The French locale's group separator, which the online schedule pages show.
    static constexpr QChar narrowNoBreakSpace{0x202F};

    constexpr Montant() = default;
    // Implicit both ways, so that amounts are still written as numbers.
    template <WholeNumber T>
    constexpr Montant(T francs)
        : francs_(saturate(static_cast<__int128>(francs))) {}
    template <std::floating_point T> Montant(T) = delete; // a fraction is never silently dropped

    static constexpr Montant max() { return Montant(std::numeric_limits<qint64>::max()); }
    static constexpr Montant min() { return Montant(std::numeric_limits<qint64>::min()); }

    // A wide intermediate result brought back into the 64-bit range.
    static constexpr Montant saturated(__int128 value) {
        Montant m;
        m.francs_ = saturate(value);
        return m;
    }
    // A real amount rounded to whole francs, a half away from zero; NaN gives nothing.
    static std::optional<Montant> rounded(double value);

    constexpr qint64 francs() const { return francs_; }
    // The magnitude; the most negative amount gives the largest.
    constexpr Montant abs() const { return francs_ < 0 ? -*this : *this; }
    constexpr operator qint64() const { return francs_; }

    // The digits grouped by three from the right, "-" first when negative ("-1 234 567").
    QString digits(QChar separator = noBreakSpace) const;
    // "1 234 567 FCFA", every gap a U+00A0; zero gives "0 FCFA".
    QString text() const;
    // "1,5 k FCFA", "12,3 M FCFA", "1,0 Md FCFA"; below a thousand, the full form.
    QString compactText() const;

    enum class BeyondRange { Refuse, Saturate };
    // What an amount field accepts: spaces, no-break spaces, "FCFA" and "XOF" left out, then a
    // whole number with an optional sign. A fraction or a narrow no-break space gives nothing; a
    // whole number beyond 64 bits gives nothing or the bound on its side.
    static std::optional<Montant> parse(const QString& text, BeyondRange beyond = BeyondRange::Refuse);
    // A plain whole number after trimming, with an optional sign, nothing else.
    static std::optional<Montant> parseWhole(const QString& text);

    friend constexpr Montant operator+(Montant a, Montant b) {
        return saturated(static_cast<__int128>(a.francs_) + b.francs_);
    }
    friend constexpr Montant operator-(Montant a, Montant b) {
        return saturated(static_cast<__int128>(a.francs_) - b.francs_);
    }
    friend constexpr Montant operator-(Montant a) { return saturated(-static_cast<__int128>(a.francs_)); }
    template <WholeNumber T> friend constexpr Montant operator+(Montant a, T b) { return a + Montant(b); }
    template <WholeNumber T> friend constexpr Montant operator+(T a, Montant b) { return Montant(a) + b; }
    template <WholeNumber T> friend constexpr Montant operator-(Montant a, T b) { return a - Montant(b); }
    template <WholeNumber T> friend constexpr Montant operator-(T a, Montant b) { return Montant(a) - b; }
    template <WholeNumber T> friend constexpr Montant operator*(Montant a, T b) {
        return saturated(static_cast<__int128>(a.francs_) * static_cast<__int128>(b));
    }
    template <WholeNumber T> friend constexpr Montant operator*(T a, Montant b) { return b * a; }

    constexpr Montant& operator+=(Montant b) { return *this = *this + b; }
    constexpr Montant& operator-=(Montant b) { return *this = *this - b; }

    friend constexpr bool operator==(Montant a, Montant b) { return a.francs_ == b.francs_; }
    friend constexpr std::strong_ordering operator<=>(Montant a, Montant b) {
        return a.francs_ <=> b.francs_;
    }
    template <WholeNumber T> friend constexpr bool operator==(Montant a, T b) {
        return static_cast<__int128>(a.francs_) == static_cast<__int128>(b);
    }
    template <WholeNumber T> friend constexpr std::strong_ordering operator<=>(Montant a, T b) {
        return static_cast<__int128>(a.francs_) <=> static_cast<__int128>(b);
    }

private:
    static constexpr qint64 saturate(__int128 value) {
        if (value > std::numeric_limits<qint64>::max())
            return std::numeric_limits<qint64>::max();
        if (value < std::numeric_limits<qint64>::min())
            return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(value);
    }

    qint64 francs_ = 0;
};

// A running total kept wide and saturated once at the end, so a sum that passes a bound on the way
// and comes back gives the exact figure.
class MontantSum {
public:
    constexpr MontantSum& operator+=(Montant m) {
        total_ += m.francs();
        return *this;
    }
    constexpr MontantSum& operator-=(Montant m) {
        total_ -= m.francs();
        return *this;
    }
    constexpr MontantSum& operator+=(const MontantSum& other) {
        total_ += other.total_;
        return *this;
    }
    constexpr Montant value() const { return Montant::saturated(total_); }
    constexpr __int128 wide() const { return total_; }

private:
    __int128 total_ = 0;
};

} // namespace korvane
