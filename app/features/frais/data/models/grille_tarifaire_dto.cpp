/*
 * Converts fee schedules and their lines between JSON and plain records. Reading a schedule reads
 * its lines through LigneTarifaireDto::fromJson, and writing it calls toJson on each line, so a
 * change to the line format belongs in the line's two methods. Fee kinds stay as codes here and
 * are not interpreted.
 */
#include "features/frais/data/models/grille_tarifaire_dto.h"

#include "framework/json/json_reading.h"

namespace korvane {

using namespace json;

LigneTarifaireDto LigneTarifaireDto::fromJson(const Json& json) {
    object(json, "ligne tarifaire");
    LigneTarifaireDto dto;
    dto.id = requiredText(json, "id");
    dto.grilleId = requiredText(json, "grilleId");
    dto.type = requiredText(json, "type");
    dto.libelle = requiredText(json, "libelle");
    // Amounts are whole francs: the fraction is dropped on reading, and toJson writes the francs()
    // count.
    dto.montant = requiredInt64(json, "montant", Fraction::Drop);
    dto.dateEcheance = optionalDateTime(json, "dateEcheance");
    // The fallbacks here and for ordre repeat the struct's own defaults, true and 0; keep them the
    // same.
    dto.obligatoire = optionalBool(json, "obligatoire").value_or(true);
    dto.ordre = optionalInt64(json, "ordre", Fraction::Drop).value_or(0);
    return dto;
}

Json LigneTarifaireDto::toJson() const {
    // Each entry is a pair starting with a text, which makes the library build an object;
    // ordered_json keeps the keys in this order.
    return Json{
        {"id", id.toStdString()},      {"grilleId", grilleId.toStdString()},
        {"type", type.toStdString()},  {"libelle", libelle.toStdString()},
        {"montant", montant.francs()}, {"dateEcheance", dateTimeValue(dateEcheance)},
        {"obligatoire", obligatoire},  {"ordre", ordre},
    };
}

GrilleTarifaireDto GrilleTarifaireDto::fromJson(const Json& json) {
    object(json, "grille tarifaire");
    GrilleTarifaireDto dto;
    dto.id = requiredText(json, "id");
    dto.classeId = requiredText(json, "classeId");
    dto.anneeAcademique = requiredText(json, "anneeAcademique");
    dto.etablissementId = requiredText(json, "etablissementId");
    dto.actif = optionalBool(json, "actif").value_or(true);
    dto.observations = optionalText(json, "observations");
    dto.lignes = objectList(json, "lignes", LigneTarifaireDto::fromJson);
    return dto;
}

Json GrilleTarifaireDto::toJson() const {
    // Starting from an explicit array makes a schedule without lines write [] instead of null.
    Json lignesJson = Json::array();
    for (const LigneTarifaireDto& ligne : lignes)
        lignesJson.push_back(ligne.toJson());
    return Json{
        {"id", id.toStdString()},
        {"classeId", classeId.toStdString()},
        {"anneeAcademique", anneeAcademique.toStdString()},
        {"etablissementId", etablissementId.toStdString()},
        {"actif", actif},
        {"observations", textValue(observations)},
        {"lignes", std::move(lignesJson)},
    };
}

} // namespace korvane
