#include "features/classes/data/models/classe_dto.h"

#include "features/eleves/data/models/dto_json.h"

namespace korvane {

using namespace dto_json;

ClasseDto ClasseDto::fromJson(const Json& json) {
    object(json, "classe");
    ClasseDto c;
    c.id = requiredText(json, "id");
    c.nom = requiredText(json, "nom");
    c.niveau = requiredText(json, "niveau");
    c.filiere = optionalText(json, "filiere");
    c.anneeAcademique = requiredText(json, "anneeAcademique");
    c.etablissementId = requiredText(json, "etablissementId");
    c.effectifMax = optionalInt64Dropping(json, "effectifMax").value_or(60);
    c.effectifActuel = optionalInt64Dropping(json, "effectifActuel").value_or(0);
    c.actif = optionalBool(json, "actif").value_or(true);
    return c;
}

Json ClasseDto::toJson() const {
    Json json = Json::object();
    json["id"] = text(id);
    json["nom"] = text(nom);
    json["niveau"] = text(niveau);
    json["filiere"] = textOrNull(filiere);
    json["anneeAcademique"] = text(anneeAcademique);
    json["etablissementId"] = text(etablissementId);
    json["effectifMax"] = effectifMax;
    json["effectifActuel"] = effectifActuel;
    json["actif"] = actif;
    return json;
}

} // namespace korvane
