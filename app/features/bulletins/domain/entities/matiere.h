#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace korvane {

// A subject of an establishment. Two subjects are equal when their ids are.
struct Matiere {
    QString id{};
    QString code{};
    QString libelle{};
    QString etablissementId{};
    bool actif = true;
    std::optional<QString> observations{};

    struct Changes {
        std::optional<QString> id{};
        std::optional<QString> code{};
        std::optional<QString> libelle{};
    };
    // Given values replace the current ones.
    Matiere copyWith(const Changes& changes) const;

    friend bool operator==(const Matiere& a, const Matiere& b) { return a.id == b.id; }
};

} // namespace korvane

template <> struct std::hash<korvane::Matiere> {
    std::size_t operator()(const korvane::Matiere& m) const noexcept { return qHash(m.id); }
};
