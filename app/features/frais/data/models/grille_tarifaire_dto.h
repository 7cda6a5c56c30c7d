#pragma once

#include "core/utils/montant.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace korvane {

// A fee line as the web service sends it; "type" is a fee-kind code.
struct LigneTarifaireDto {
    QString id;
    QString grilleId;
    QString type;
    QString libelle;
    Montant montant;
    std::optional<QDateTime> dateEcheance;
    bool obligatoire = true;
    qint64 ordre = 0;

    static LigneTarifaireDto fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
};

// A fee schedule as the web service sends it, also the payload of its queue entries.
struct GrilleTarifaireDto {
    QString id;
    QString classeId;
    QString anneeAcademique;
    QString etablissementId;
    bool actif = true;
    std::optional<QString> observations;
    std::vector<LigneTarifaireDto> lignes;

    static GrilleTarifaireDto fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
};

} // namespace korvane
