/*
 * Turns one JSON object of the web service into an establishment, key by key. A value of the wrong
 * type throws, so a partly filled entity is never returned.
 */
#include "features/etablissements/data/models/etablissement_mapper.h"

#include "framework/json/json_reading.h"

namespace korvane {

Etablissement EtablissementMapper::fromJson(const json::Json& reponse) {
    const json::Json& o = json::object(reponse, "Établissement");
    Etablissement e;
    // In these four, absent and empty look the same, so a caller that needs an id must test for
    // empty text.
    e.id = json::textOr(o, "id");
    e.nom = json::textOr(o, "nom");
    e.code = json::textOr(o, "code");
    e.region = json::textOr(o, "region");
    e.adresse = json::optionalText(o, "adresse");
    e.telephone = json::optionalText(o, "telephone");
    e.email = json::optionalText(o, "email");
    e.departement = json::optionalText(o, "departement");
    e.commune = json::optionalText(o, "commune");
    e.directeur = json::optionalText(o, "directeur");
    e.sousTitre = json::optionalText(o, "sousTitre");
    e.siteWeb = json::optionalText(o, "siteWeb");
    e.numeroEmployeur = json::optionalText(o, "numeroEmployeur");
    e.tutelles = json::optionalText(o, "tutelles");
    e.devise = json::optionalText(o, "devise");
    e.releveTutelles = json::optionalText(o, "releveTutelles");
    e.releveEcole = json::optionalText(o, "releveEcole");
    e.releveSignataire = json::optionalText(o, "releveSignataire");
    // The call stands for its type check alone: a number in "logoUrl" makes the whole reading
    // fail.
    json::optionalText(o, "logoUrl"); // checked, not kept
    return e;
}

} // namespace korvane
