/*
 * Converts a scholarship or discount record between the web service's JSON and its DTO. Both
 * directions use the same keys, so a key changed in one must be changed in the other.
 */
#include "features/frais/data/models/bourse_remise_dto.h"

#include "framework/json/json_reading.h"

namespace korvane {

using namespace json;

BourseRemiseDto BourseRemiseDto::fromJson(const Json& json) {
    // Refuses anything but an object before a field is read.
    object(json, "bourse ou remise");
    BourseRemiseDto dto;
    dto.id = requiredText(json, "id");
    dto.categorie = requiredText(json, "categorie");
    dto.type = requiredText(json, "type");
    dto.eleveId = requiredText(json, "eleveId");
    dto.etablissementId = requiredText(json, "etablissementId");
    dto.anneeAcademique = requiredText(json, "anneeAcademique");
    dto.libelle = optionalText(json, "libelle");
    // A fractional amount loses its decimals, whereas the percentage below keeps them. Nothing
    // here requires either one or forbids both.
    dto.montant = optionalInt64(json, "montant", Fraction::Drop);
    dto.pourcentage = optionalReal(json, "pourcentage");
    dto.limitesAuxTypes = textList(json, "limitesAuxTypes");
    dto.organismeFinanceur = optionalText(json, "organismeFinanceur");
    dto.observations = optionalText(json, "observations");
    // A record without this flag counts as active.
    dto.actif = optionalBool(json, "actif").value_or(true);
    return dto;
}

Json BourseRemiseDto::toJson() const {
    // Starting from an array makes an empty list go out as [] rather than null.
    Json limites = Json::array();
    for (const QString& code : limitesAuxTypes)
        limites.push_back(code.toStdString());
    // Absent amounts and percentages keep their key with null; a present 0 is written as 0.
    return Json{
        {"id", id.toStdString()},
        {"categorie", categorie.toStdString()},
        {"type", type.toStdString()},
        {"eleveId", eleveId.toStdString()},
        {"etablissementId", etablissementId.toStdString()},
        {"anneeAcademique", anneeAcademique.toStdString()},
        {"libelle", textValue(libelle)},
        {"montant", montant ? Json(montant->francs()) : Json(nullptr)},
        {"pourcentage", pourcentage ? Json(*pourcentage) : Json(nullptr)},
        {"limitesAuxTypes", std::move(limites)},
        {"organismeFinanceur", textValue(organismeFinanceur)},
        {"observations", textValue(observations)},
        {"actif", actif},
    };
}

} // namespace korvane
