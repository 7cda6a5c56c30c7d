#include "core/school_register/eleve_dto.h"

#include "core/school_register/dto_json.h"
#include "framework/async/clock.h"
#include "framework/json/json_reading.h"

namespace korvane {

using dto_json::text;
using dto_json::textOrNull;
using json::Json;

ParentDto ParentDto::fromJson(const Json& object) {
    json::object(object, "parent");
    ParentDto p;
    p.id = json::requiredText(object, "id");
    p.nom = json::requiredText(object, "nom");
    p.prenoms = json::requiredText(object, "prenoms");
    p.lien = json::requiredText(object, "lien");
    p.telephone = json::requiredText(object, "telephone");
    p.email = json::optionalText(object, "email");
    p.profession = json::optionalText(object, "profession");
    p.adresse = json::optionalText(object, "adresse");
    p.numeroPiece = json::optionalText(object, "numeroPiece");
    p.estPrincipal = json::optionalBool(object, "estPrincipal").value_or(false);
    return p;
}

Json ParentDto::toJson() const {
    Json out = Json::object();
    out["id"] = text(id);
    out["nom"] = text(nom);
    out["prenoms"] = text(prenoms);
    out["lien"] = text(lien);
    out["telephone"] = text(telephone);
    out["email"] = textOrNull(email);
    out["profession"] = textOrNull(profession);
    out["adresse"] = textOrNull(adresse);
    out["numeroPiece"] = textOrNull(numeroPiece);
    out["estPrincipal"] = estPrincipal;
    return out;
}

EleveDto EleveDto::fromJson(const Json& object) {
    json::object(object, "élève");
    EleveDto e;
    e.id = json::requiredText(object, "id");
    e.matricule = json::requiredText(object, "matricule");
    e.nom = json::requiredText(object, "nom");
    e.prenoms = json::requiredText(object, "prenoms");
    e.dateNaissance = json::requiredDateTime(object, "dateNaissance");
    e.sexe = json::requiredText(object, "sexe");
    e.lieuNaissance = json::optionalText(object, "lieuNaissance").value_or(QString());
    e.nationalite = json::optionalText(object, "nationalite").value_or(QStringLiteral("Nigérienne"));
    e.etablissementId = json::requiredText(object, "etablissementId");
    e.classeId = json::optionalText(object, "classeId");
    e.statut = json::optionalText(object, "statut").value_or(QStringLiteral("inscrit"));
    e.dateInscription = json::optionalDateTime(object, "dateInscription").value_or(async::clock().nowLocal());
    e.parentPrincipalId = json::optionalText(object, "parentPrincipalId");
    e.parents = json::objectList(object, "parents", ParentDto::fromJson);
    e.photoUrl = json::optionalText(object, "photoUrl");
    e.observations = json::optionalText(object, "observations");
    return e;
}

Json EleveDto::toJson() const {
    Json out = Json::object();
    out["id"] = text(id);
    out["matricule"] = text(matricule);
    out["nom"] = text(nom);
    out["prenoms"] = text(prenoms);
    out["dateNaissance"] = text(json::writeDateTime(dateNaissance));
    out["sexe"] = text(sexe);
    out["lieuNaissance"] = text(lieuNaissance);
    out["nationalite"] = text(nationalite);
    out["etablissementId"] = text(etablissementId);
    out["classeId"] = textOrNull(classeId);
    out["statut"] = text(statut);
    out["dateInscription"] = text(json::writeDateTime(dateInscription));
    out["parentPrincipalId"] = textOrNull(parentPrincipalId);
    Json list = Json::array();
    for (const ParentDto& p : parents)
        list.push_back(p.toJson());
    out["parents"] = std::move(list);
    out["photoUrl"] = textOrNull(photoUrl);
    out["observations"] = textOrNull(observations);
    return out;
}

} // namespace korvane
