#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace korvane {

// A subject taught in one class for one academic year, with its weight in the class's averages.
// Two assignments are equal when their ids are.
struct MatiereClasse {
    QString id{};
    QString matiereId{};
    QString classeId{};
    qint64 coefficient = 1;
    QString anneeAcademique{};
    std::optional<QString> enseignantId{};
    bool actif = true;

    friend bool operator==(const MatiereClasse& a, const MatiereClasse& b) { return a.id == b.id; }
};

} // namespace korvane

template <> struct std::hash<korvane::MatiereClasse> {
    std::size_t operator()(const korvane::MatiereClasse& m) const noexcept { return qHash(m.id); }
};
