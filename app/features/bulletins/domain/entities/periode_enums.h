#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace korvane {

// The kind of an evaluation period; sent and stored by its name ("trimestre").
class TypePeriode {
public:
    enum Value { trimestre, semestre };

    constexpr TypePeriode(Value v = trimestre)
        : v_(v) {}
    constexpr operator Value() const { return v_; }

    QString name() const;
    QString libelle() const;
    // "TypePeriode.semestre"
    QString toString() const;
    int index() const { return static_cast<int>(v_); }

    static const std::vector<TypePeriode>& values();
    // The value whose name is exactly the text (case counts), or nothing.
    static std::optional<TypePeriode> fromName(const QString& text);

private:
    Value v_;
};

// Whether grades of a period may still change; sent and stored by its name ("verrouillee").
class StatutPeriode {
public:
    enum Value { ouverte, verrouillee, cloturee };

    constexpr StatutPeriode(Value v = ouverte)
        : v_(v) {}
    constexpr operator Value() const { return v_; }

    QString name() const;
    QString libelle() const;
    // "StatutPeriode.cloturee"
    QString toString() const;
    int index() const { return static_cast<int>(v_); }

    static const std::vector<StatutPeriode>& values();
    static std::optional<StatutPeriode> fromName(const QString& text);

private:
    Value v_;
};

} // namespace korvane

template <> struct std::hash<korvane::TypePeriode> {
    std::size_t operator()(korvane::TypePeriode v) const noexcept { return std::hash<int>()(v.index()); }
};
template <> struct std::hash<korvane::StatutPeriode> {
    std::size_t operator()(korvane::StatutPeriode v) const noexcept { return std::hash<int>()(v.index()); }
};
