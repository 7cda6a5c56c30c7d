#pragma once

#include "features/vacataires/domain/entities/vacataires_entities.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace korvane::vacataires {

struct CreateContratPayload {
    QString enseignantId{};
    QString etablissementId{};
    QString anneeAcademique{};
    qint64 tauxHoraireFcfa = 0;
    QString dateDebut{};
    std::optional<qint64> heuresHebdoPrevu{};
    std::optional<qint64> heuresMaxContrat{};
    QString discipline{};

    // Draws a new "ctr_" id at each call.
    nlohmann::ordered_json toJson() const;
};

struct SeanceItem {
    QString date{};
    double heures = 0;
    QString type{};

    // Draws a new "sea_" id at each call.
    nlohmann::ordered_json toJson() const;
};

// The wire form of one statement line.
nlohmann::ordered_json toJson(const SaisieLigneVacation& saisie);

} // namespace korvane::vacataires
