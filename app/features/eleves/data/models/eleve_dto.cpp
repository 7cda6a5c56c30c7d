/*
 * Converts student and parent records between JSON and DTOs, with toJson writing the same keys
 * that fromJson reads. Reading goes field by field through the dto_json helpers, so the first
 * missing or mistyped required field throws and no half-filled record is returned. Parents are
 * nested in their student and converted by ParentDto in both directions; one unreadable parent
 * therefore refuses the whole student.
 */
#include "features/eleves/data/models/eleve_dto.h"

#include "features/eleves/data/models/dto_json.h"
#include "framework/async/clock.h"

namespace korvane {

using namespace dto_json;

ParentDto ParentDto::fromJson(const Json& json) {
    // Called for its throw alone: without it, a value that is not an object would be reported as a
    // missing "id".
    object(json, "parent");
    ParentDto p;
    p.id = requiredText(json, "id");
    p.nom = requiredText(json, "nom");
    p.prenoms = requiredText(json, "prenoms");
    p.lien = requiredText(json, "lien");
    p.telephone = requiredText(json, "telephone");
    p.email = optionalText(json, "email");
    p.profession = optionalText(json, "profession");
    p.adresse = optionalText(json, "adresse");
    p.numeroPiece = optionalText(json, "numeroPiece");
    // Absent or null counts as false, but a value of another type still throws.
    p.estPrincipal = optionalBool(json, "estPrincipal").value_or(false);
    return p;
}

// Json is an ordered_json, so the keys come out in the order they are assigned here.
Json ParentDto::toJson() const {
    Json json = Json::object();
    json["id"] = text(id);
    json["nom"] = text(nom);
    json["prenoms"] = text(prenoms);
    json["lien"] = text(lien);
    json["telephone"] = text(telephone);
    json["email"] = textOrNull(email);
    json["profession"] = textOrNull(profession);
    json["adresse"] = textOrNull(adresse);
    json["numeroPiece"] = textOrNull(numeroPiece);
    json["estPrincipal"] = estPrincipal;
    return json;
}

EleveDto EleveDto::fromJson(const Json& json) {
    object(json, "élève");
    EleveDto e;
    e.id = requiredText(json, "id");
    e.matricule = requiredText(json, "matricule");
    e.nom = requiredText(json, "nom");
    e.prenoms = requiredText(json, "prenoms");
    e.dateNaissance = requiredDateTime(json, "dateNaissance");
    e.sexe = requiredText(json, "sexe");
    // An absent place of birth becomes an empty string and is written back as "", unlike classeId,
    // which stays empty and is written back as null.
    e.lieuNaissance = optionalText(json, "lieuNaissance").value_or(QString());
    // The default replaces an absent or null value only; an empty string from the JSON is kept.
    e.nationalite = optionalText(json, "nationalite").value_or(QStringLiteral("Nigérienne"));
    e.etablissementId = requiredText(json, "etablissementId");
    e.classeId = optionalText(json, "classeId");
    e.statut = optionalText(json, "statut").value_or(QStringLiteral("inscrit"));
    // Without a date the record takes the clock's present time, so the same JSON read twice can
    // give two different dates.
    e.dateInscription = optionalDateTime(json, "dateInscription").value_or(async::clock().nowLocal());
    e.parentPrincipalId = optionalText(json, "parentPrincipalId");
    const auto parents = json.find("parents");
    // A missing key, null and [] all leave the list empty; any other value that is not an array
    // throws.
    if (parents != json.end() && !parents->is_null()) {
        if (!parents->is_array())
            throw korvane::json::JsonShapeError(QStringLiteral("Clé « parents » : liste attendue"));
        for (const Json& parent : *parents)
            e.parents.push_back(ParentDto::fromJson(parent));
    }
    e.photoUrl = optionalText(json, "photoUrl");
    e.observations = optionalText(json, "observations");
    return e;
}

Json EleveDto::toJson() const {
    Json json = Json::object();
    json["id"] = text(id);
    json["matricule"] = text(matricule);
    json["nom"] = text(nom);
    json["prenoms"] = text(prenoms);
    // A day goes out as a full timestamp: "2012-03-04" read by fromJson is written as
    // "2012-03-04T00:00:00.000" where local midnight exists that day.
    json["dateNaissance"] = text(writeDateTime(dateNaissance));
    json["sexe"] = text(sexe);
    json["lieuNaissance"] = text(lieuNaissance);
    json["nationalite"] = text(nationalite);
    json["etablissementId"] = text(etablissementId);
    json["classeId"] = textOrNull(classeId);
    json["statut"] = text(statut);
    json["dateInscription"] = text(writeDateTime(dateInscription));
    json["parentPrincipalId"] = textOrNull(parentPrincipalId);
    // Built as an array from the start, so a student without parents is written with [] and not
    // null.
    Json list = Json::array();
    for (const ParentDto& p : parents)
        list.push_back(p.toJson());
    json["parents"] = std::move(list);
    json["photoUrl"] = textOrNull(photoUrl);
    json["observations"] = textOrNull(observations);
    return json;
}

} // namespace korvane
