/*
 * Converts a subject between the service's JSON and its transfer object, with the same six keys
 * both ways. Defaults are applied on reading, so toJson writes actif explicitly even when the
 * source left it out.
 */
#include "features/bulletins/data/models/matiere_dto.h"

#include "framework/json/json_reading.h"

namespace korvane {

using json::Json;

namespace {

Json texteMatiere(const QString& value) {
    return value.toStdString();
}

} // namespace

MatiereDto MatiereDto::fromJson(const Json& object) {
    json::object(object, "matière");
    MatiereDto m;
    m.id = json::requiredText(object, "id");
    m.code = json::requiredText(object, "code");
    m.libelle = json::requiredText(object, "libelle");
    m.etablissementId = json::requiredText(object, "etablissementId");
    m.actif = json::optionalBool(object, "actif").value_or(true);
    // Absent and null both become an empty optional, which toJson writes as null: an omitted key
    // comes back as an explicit one.
    m.observations = json::optionalText(object, "observations");
    return m;
}

Json MatiereDto::toJson() const {
    Json out = Json::object();
    out["id"] = texteMatiere(id);
    out["code"] = texteMatiere(code);
    out["libelle"] = texteMatiere(libelle);
    out["etablissementId"] = texteMatiere(etablissementId);
    out["actif"] = actif;
    out["observations"] = json::textValue(observations);
    return out;
}

} // namespace korvane
