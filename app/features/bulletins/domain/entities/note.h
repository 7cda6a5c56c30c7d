#pragma once

#include "framework/json/precise_date_time.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace korvane {

// One grade out of 20 of one student in one subject assignment for one period. For an absent
// student `valeur` carries no meaning (grade entry writes 0). Two grades are equal when their ids
// are.
struct Note {
    QString id{};
    QString eleveId{};
    QString matiereClasseId{};
    QString periodeId{};
    double valeur = 0.0;
    json::PreciseDateTime dateAttribution{};
    QString encodeePar{};
    std::optional<QString> observation{};
    bool absent = false;

    // "Abs." for an absent student, else the grade with two decimals: "12,50".
    QString valeurAffichage() const;
    Note copyWith(const QString& nouvelId) const;

    friend bool operator==(const Note& a, const Note& b) { return a.id == b.id; }
};

} // namespace korvane

template <> struct std::hash<korvane::Note> {
    std::size_t operator()(const korvane::Note& n) const noexcept { return qHash(n.id); }
};
