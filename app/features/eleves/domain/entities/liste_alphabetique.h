#pragma once

#include "framework/json/json_reading.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace korvane {

// One student line of the alphabetical list.
struct EleveListe {
    QString nomComplet{};
    std::optional<QString> matricule{};
    std::optional<QDateTime> dateInscription{};
};

// One heading of the list and its students, in the web service's order.
struct GroupeListe {
    QString classe{};
    std::vector<EleveListe> eleves{};
};

// The register of the students of one academic year, as the web service lays it out: its own
// establishment data, headings and counts.
struct ListeAlphabetique {
    QString nom{};
    std::optional<QString> code{};
    std::optional<QString> adresse{};
    std::optional<QString> telephone{};
    std::optional<QString> email{};
    std::optional<QString> siteWeb{};
    std::optional<QString> sousTitre{};
    QString anneeAcademique{};
    std::vector<GroupeListe> groupes{};
    qint64 filles = 0;
    qint64 garcons = 0;

    int effectifTotal() const;

    // Throws json::JsonShapeError on a value of the wrong type.
    static ListeAlphabetique fromJson(const json::Json& json);
};

} // namespace korvane
