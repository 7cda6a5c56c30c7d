/*
 * Turns the service's JSON register of students into plain value structs and counts the student
 * lines it holds. fromJson reads the establishment block and the totals itself and hands each
 * heading to groupeListe, which hands each student to eleveListe. Absent texts become empty or
 * unset, and an unreadable enrolment date is dropped instead of failing the whole list.
 */
#include "features/eleves/domain/entities/liste_alphabetique.h"

namespace korvane {

namespace {

using json::Json;

// Whatever the value, its text form read as an ISO-8601 date; anything unreadable is no date.
std::optional<QDateTime> dateLibre(const Json& objet, const char* cle) {
    const Json* valeur = json::optionalKey(objet, cle);
    if (!valeur)
        return std::nullopt;
    // The date reader is given a string in any case: a bare number 2024 is first dumped to the
    // text "2024".
    const Json texte = valeur->is_string() ? *valeur : Json(valeur->dump());
    try {
        return json::optionalDateTime(Json{{cle, texte}}, cle);
    } catch (const json::JsonShapeError&) {
        return std::nullopt;
    }
}

EleveListe eleveListe(const Json& j) {
    return {json::optionalText(j, "nomComplet").value_or(QString()), json::optionalText(j, "matricule"),
            dateLibre(j, "dateInscription")};
}

GroupeListe groupeListe(const Json& j) {
    return {json::optionalText(j, "classe").value_or(QString()), json::objectList(j, "eleves", eleveListe)};
}

} // namespace

// Counts the student lines received; filles and garcons are the service's own totals and play no
// part here.
int ListeAlphabetique::effectifTotal() const {
    int total = 0;
    for (const GroupeListe& groupe : groupes)
        total += int(groupe.eleves.size());
    return total;
}

ListeAlphabetique ListeAlphabetique::fromJson(const Json& json) {
    const Json& racine = json::object(json, "Liste alphabétique");
    ListeAlphabetique liste;
    // Without this block the name stays empty and the other establishment fields stay unset.
    if (const Json* etab = json::optionalKey(racine, "etablissement")) {
        const Json& e = json::object(*etab, "Clé « etablissement »");
        liste.nom = json::optionalText(e, "nom").value_or(QString());
        liste.code = json::optionalText(e, "code");
        liste.adresse = json::optionalText(e, "adresse");
        liste.telephone = json::optionalText(e, "telephone");
        liste.email = json::optionalText(e, "email");
        liste.siteWeb = json::optionalText(e, "siteWeb");
        liste.sousTitre = json::optionalText(e, "sousTitre");
    }
    liste.anneeAcademique = json::optionalText(racine, "anneeAcademique").value_or(QString());
    liste.filles = json::optionalInt64(racine, "filles", json::Fraction::Drop).value_or(0);
    liste.garcons = json::optionalInt64(racine, "garcons", json::Fraction::Drop).value_or(0);
    liste.groupes = json::objectList(racine, "groupes", groupeListe);
    return liste;
}

} // namespace korvane
