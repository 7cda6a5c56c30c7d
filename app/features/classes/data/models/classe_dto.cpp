/*
 * Turns a class record of the web service into a ClasseDto and back. Reading requires every text
 * but the stream; the edit body is cut from the full one, so a key added there reaches both.
 */
#include "features/classes/data/models/classe_dto.h"

#include "core/school_register/dto_json.h"
#include "framework/json/json_reading.h"

namespace korvane {

using json::Json;

ClasseDto ClasseDto::fromJson(const Json& object) {
    json::object(object, "classe");
    ClasseDto c;
    c.id = json::requiredText(object, "id");
    c.nom = json::requiredText(object, "nom");
    c.niveau = json::requiredText(object, "niveau");
    c.filiere = json::optionalText(object, "filiere");
    c.anneeAcademique = json::requiredText(object, "anneeAcademique");
    c.etablissementId = json::requiredText(object, "etablissementId");
    // The 60 repeats the struct's own initial value, so change both together. With the fraction
    // dropped, 35.8 reads as 35.
    c.effectifMax = json::optionalInt64(object, "effectifMax", json::Fraction::Drop).value_or(60);
    c.effectifActuel = json::optionalInt64(object, "effectifActuel", json::Fraction::Drop).value_or(0);
    // What toEditJson writes has no "actif": read back here it gives an active class, even if it
    // came from an archived one.
    c.actif = json::optionalBool(object, "actif").value_or(true);
    return c;
}

Json ClasseDto::toJson() const {
    Json out = Json::object();
    out["id"] = dto_json::text(id);
    out["nom"] = dto_json::text(nom);
    out["niveau"] = dto_json::text(niveau);
    out["filiere"] = dto_json::textOrNull(filiere);
    out["anneeAcademique"] = dto_json::text(anneeAcademique);
    out["etablissementId"] = dto_json::text(etablissementId);
    out["effectifMax"] = effectifMax;
    out["effectifActuel"] = effectifActuel;
    out["actif"] = actif;
    return out;
}

Json ClasseDto::toEditJson() const {
    Json out = toJson();
    out.erase("actif");
    return out;
}

} // namespace korvane
