#pragma once

#include "core/utils/montant.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace korvane {

// A scholarship ("categorie" "bourse") or a discount (any other category) as the web service
// sends it; "type" is a scholarship or discount kind code.
struct BourseRemiseDto {
    QString id;
    QString categorie;
    QString type;
    QString eleveId;
    QString etablissementId;
    QString anneeAcademique;
    std::optional<QString> libelle;
    std::optional<Montant> montant;
    std::optional<double> pourcentage;
    std::vector<QString> limitesAuxTypes;
    std::optional<QString> organismeFinanceur;
    std::optional<QString> observations;
    bool actif = true;

    bool estBourse() const { return categorie == QLatin1String("bourse"); }

    static BourseRemiseDto fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
};

} // namespace korvane
