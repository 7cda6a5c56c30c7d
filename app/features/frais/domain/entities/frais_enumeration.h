#pragma once

// The common shape of the fees enumerations: each value carries a wire code, a label shown to
// users and a description, and is read back from its code exactly.

#include <QHashFunctions>
#include <QString>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

namespace korvane {

struct FraisEnumEntry {
    const char* nom;
    const char* code;
    const char* libelle;
    const char* description;
};

// Derived declares `enum Value`, `value()`, `static constexpr const char* kNomType` and
// `static constexpr std::array<FraisEnumEntry, N> kEntries` in the order of Value.
template <typename Derived> class FraisEnumeration {
public:
    int index() const { return static_cast<int>(self().value()); }
    QString code() const { return QString::fromUtf8(entry().code); }
    QString libelle() const { return QString::fromUtf8(entry().libelle); }
    QString description() const { return QString::fromUtf8(entry().description); }
    QString name() const { return QString::fromUtf8(entry().nom); }
    // "TypeFrais.scolarite"
    QString toString() const { return QString::fromUtf8(Derived::kNomType) + QLatin1Char('.') + name(); }

    // The value whose code is exactly `code` (case and spaces count), or nothing.
    static std::optional<Derived> fromCode(const QString& code) {
        for (std::size_t i = 0; i < Derived::kEntries.size(); ++i) {
            if (code == QLatin1String(Derived::kEntries[i].code))
                return Derived(static_cast<typename Derived::Value>(i));
        }
        return std::nullopt;
    }
    static std::optional<Derived> fromCode(const std::optional<QString>& code) {
        return code ? Derived::fromCode(*code) : std::nullopt;
    }

    friend size_t qHash(const Derived& v, size_t seed = 0) noexcept { return qHash(v.index(), seed); }

    static constexpr std::size_t count() { return Derived::kEntries.size(); }
    // Every value, in declaration order.
    static auto values() { return valuesImpl(std::make_index_sequence<Derived::kEntries.size()>{}); }

private:
    const Derived& self() const { return static_cast<const Derived&>(*this); }
    const FraisEnumEntry& entry() const { return Derived::kEntries[static_cast<std::size_t>(index())]; }
    template <std::size_t... I> static auto valuesImpl(std::index_sequence<I...>) {
        return std::array<Derived, sizeof...(I)>{Derived(static_cast<typename Derived::Value>(I))...};
    }
};

} // namespace korvane

// Lets a fees enumeration key a std::unordered_map.
#define KORVANE_FRAIS_ENUM_STD_HASH(Type)                                                                    \
    template <> struct std::hash<korvane::Type> {                                                            \
        std::size_t operator()(korvane::Type v) const noexcept { return std::hash<int>{}(v.index()); }       \
    };
