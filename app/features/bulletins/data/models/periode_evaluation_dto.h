#pragma once

#include "framework/json/precise_date_time.h"

#include <QString>

#include <nlohmann/json.hpp>

namespace korvane {

// An evaluation period as the web service sends and receives it; type and status are the
// enumeration names as text, read by the mappers.
struct PeriodeEvaluationDto {
    QString id;
    QString type;
    qint64 ordre = 1;
    QString libelle;
    json::PreciseDateTime dateDebut;
    json::PreciseDateTime dateFin;
    QString anneeAcademique;
    QString etablissementId;
    QString statut;

    // "ordre" must be a JSON integer (5.0 is refused); "statut" absent or null reads "ouverte".
    static PeriodeEvaluationDto fromJson(const nlohmann::ordered_json& json);
    // The 9 keys in order.
    nlohmann::ordered_json toJson() const;
};

} // namespace korvane
