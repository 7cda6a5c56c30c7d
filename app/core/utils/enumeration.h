#pragma once

// The common shape of every closed list of codes and labels: each value reads like an enum
// member (`TypeFrais::scolarite`, `switch`), carries its name, its wire code, the label users
// see and a description, and is read back from its code or its name exactly.

#include <QHashFunctions>
#include <QString>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

namespace korvane {

struct EnumEntry {
    const char* nom;
    const char* code;
    const char* libelle;
    const char* description = "";
};

// Derived declares `enum Value`, `value()`, `static constexpr const char* kNomType` and
// `static constexpr std::array<E, N> kEntries` in the order of Value, where E is EnumEntry or a
// struct derived from it that adds the list's own columns (read them through `entry()`).
template <typename Derived> class Enumeration {
public:
    int index() const { return static_cast<int>(self().value()); }
    QString code() const { return QString::fromUtf8(entry().code); }
    QString libelle() const { return QString::fromUtf8(entry().libelle); }
    QString description() const { return QString::fromUtf8(entry().description); }
    QString name() const { return QString::fromUtf8(entry().nom); }
    // "TypeFrais.scolarite"
    QString toString() const { return QString::fromUtf8(Derived::kNomType) + QLatin1Char('.') + name(); }

    // The first value whose code is exactly `code` (case and spaces count), or nothing.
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
    // The value of that name ("nitaTransfert"), exactly, or nothing.
    static std::optional<Derived> fromName(const QString& name) {
        for (std::size_t i = 0; i < Derived::kEntries.size(); ++i) {
            if (name == QLatin1String(Derived::kEntries[i].nom))
                return Derived(static_cast<typename Derived::Value>(i));
        }
        return std::nullopt;
    }

    friend size_t qHash(const Derived& v, size_t seed = 0) noexcept { return qHash(v.index(), seed); }

    static constexpr std::size_t count() { return Derived::kEntries.size(); }
    // Every value, in declaration order.
    static const auto& values() {
        static constexpr auto all = valuesOf(std::make_index_sequence<Derived::kEntries.size()>{});
        return all;
    }

protected:
    const auto& entry() const { return Derived::kEntries[static_cast<std::size_t>(index())]; }

private:
    const Derived& self() const { return static_cast<const Derived&>(*this); }
    template <std::size_t... I> static constexpr auto valuesOf(std::index_sequence<I...>) {
        return std::array<Derived, sizeof...(I)>{Derived(static_cast<typename Derived::Value>(I))...};
    }
};

} // namespace korvane

// Lets an enumeration key a std::unordered_map.
#define KORVANE_ENUM_STD_HASH(Type)                                                                          \
    template <> struct std::hash<korvane::Type> {                                                            \
        std::size_t operator()(korvane::Type v) const noexcept { return std::hash<int>{}(v.index()); }       \
    };
