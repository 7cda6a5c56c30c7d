/*
 * Reads a subject assignment from the service's JSON and writes it back with the same keys.
 * Reading stops at the first required key that is missing or of the wrong kind, so no partly
 * filled object is returned.
 */
#include "features/bulletins/data/models/matiere_classe_dto.h"

#include "framework/json/json_reading.h"

namespace korvane {

using json::Json;

namespace {

// toStdString gives UTF-8, the encoding nlohmann::json expects in its strings.
Json texte(const QString& value) {
    return value.toStdString();
}

} // namespace

MatiereClasseDto MatiereClasseDto::fromJson(const Json& object) {
    // Checked before any key is looked up, so a value that is not an object is refused as a whole.
    json::object(object, "affectation");
    MatiereClasseDto a;
    a.id = json::requiredText(object, "id");
    a.matiereId = json::requiredText(object, "matiereId");
    a.classeId = json::requiredText(object, "classeId");
    a.coefficient = json::requiredInt64(object, "coefficient", json::Fraction::RefuseAnyReal);
    a.anneeAcademique = json::requiredText(object, "anneeAcademique");
    a.enseignantId = json::optionalText(object, "enseignantId");
    a.actif = json::optionalBool(object, "actif").value_or(true);
    return a;
}

Json MatiereClasseDto::toJson() const {
    Json out = Json::object();
    out["id"] = texte(id);
    out["matiereId"] = texte(matiereId);
    out["classeId"] = texte(classeId);
    out["coefficient"] = coefficient;
    out["anneeAcademique"] = texte(anneeAcademique);
    out["enseignantId"] = json::textValue(enseignantId);
    out["actif"] = actif;
    return out;
}

} // namespace korvane
