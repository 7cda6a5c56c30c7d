/*
 * Converts student and parent records between JSON and plain structs. Reading starts by checking
 * the object, then takes each key as required or optional, filling some absent values with
 * defaults; writing puts out the same keys, with the parents nested in their student. Kinship, sex
 * and status stay as text here, and the mappers turn them into typed values.
 */
#include "core/school_register/eleve_dto.h"

#include "core/school_register/dto_json.h"
#include "framework/async/clock.h"
#include "framework/json/json_reading.h"

namespace korvane {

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
    // The JSON type keeps insertion order, so the order of these assignments is the order of the
    // keys in the output.
    Json out = Json::object();
    out["id"] = dto_json::text(id);
    out["nom"] = dto_json::text(nom);
    out["prenoms"] = dto_json::text(prenoms);
    out["lien"] = dto_json::text(lien);
    out["telephone"] = dto_json::text(telephone);
    out["email"] = dto_json::textOrNull(email);
    out["profession"] = dto_json::textOrNull(profession);
    out["adresse"] = dto_json::textOrNull(adresse);
    out["numeroPiece"] = dto_json::textOrNull(numeroPiece);
    out["estPrincipal"] = estPrincipal;
    return out;
}

EleveDto EleveDto::fromJson(const Json& object) {
    json::object(object, "élève");
    EleveDto e;
    e.id = json::requiredText(object, "id");
    // The key is required, but the mappers give an empty text a meaning: a student not numbered
    // yet.
    e.matricule = json::requiredText(object, "matricule");
    e.nom = json::requiredText(object, "nom");
    e.prenoms = json::requiredText(object, "prenoms");
    e.dateNaissance = json::requiredDateTime(object, "dateNaissance");
    e.sexe = json::requiredText(object, "sexe");
    e.lieuNaissance = json::optionalText(object, "lieuNaissance").value_or(QString());
    // The default becomes part of the record: a student read without a nationality is written back
    // by toJson with "Nigérienne", not null.
    e.nationalite = json::optionalText(object, "nationalite").value_or(QStringLiteral("Nigérienne"));
    e.etablissementId = json::requiredText(object, "etablissementId");
    e.classeId = json::optionalText(object, "classeId");
    e.statut = json::optionalText(object, "statut").value_or(QStringLiteral("inscrit"));
    // With no date in the record, the moment of reading is used, so reading the same record twice
    // can give two different dates.
    e.dateInscription = json::optionalDateTime(object, "dateInscription").value_or(async::clock().nowLocal());
    e.parentPrincipalId = json::optionalText(object, "parentPrincipalId");
    e.parents = json::objectList(object, "parents", ParentDto::fromJson);
    e.photoUrl = json::optionalText(object, "photoUrl");
    e.observations = json::optionalText(object, "observations");
    return e;
}

Json EleveDto::toJson() const {
    Json out = Json::object();
    out["id"] = dto_json::text(id);
    out["matricule"] = dto_json::text(matricule);
    out["nom"] = dto_json::text(nom);
    out["prenoms"] = dto_json::text(prenoms);
    out["dateNaissance"] = dto_json::text(json::writeDateTime(dateNaissance));
    out["sexe"] = dto_json::text(sexe);
    out["lieuNaissance"] = dto_json::text(lieuNaissance);
    out["nationalite"] = dto_json::text(nationalite);
    out["etablissementId"] = dto_json::text(etablissementId);
    out["classeId"] = dto_json::textOrNull(classeId);
    out["statut"] = dto_json::text(statut);
    out["dateInscription"] = dto_json::text(json::writeDateTime(dateInscription));
    out["parentPrincipalId"] = dto_json::textOrNull(parentPrincipalId);
    // Starting from an explicit array makes a student without parents come out as []. A
    // default-constructed Json is null and would stay null when the loop adds nothing.
    Json list = Json::array();
    for (const ParentDto& p : parents)
        list.push_back(p.toJson());
    out["parents"] = std::move(list);
    out["photoUrl"] = dto_json::textOrNull(photoUrl);
    out["observations"] = dto_json::textOrNull(observations);
    return out;
}

} // namespace korvane
