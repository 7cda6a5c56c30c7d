/*
 * Builds the JSON bodies sent to create and to modify an establishment. The two treat a missing
 * text differently: a creation leaves the key out, whereas a modification writes null.
 */
#include "features/etablissements/data/models/etablissement_payloads.h"

#include "core/utils/record_id.h"

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

// Blank text counts as empty: "   " gives null, and " Niamey " gives "Niamey".
Json texteOuNul(const QString& texte) {
    const QString propre = texte.trimmed();
    return propre.isEmpty() ? Json(nullptr) : Json(propre.toStdString());
}

} // namespace

Json CreateEtablissementPayload::toJson() const {
    Json corps = Json::object();
    // Serialising the same payload twice gives two different ids, so a body that must be sent
    // again has to be kept, not rebuilt.
    corps["id"] = RecordId::nouveau(QStringLiteral("etab_")).toStdString();
    corps["nom"] = nom.toStdString();
    corps["code"] = code.toStdString();
    corps["region"] = region.toStdString();
    if (!telephone.isEmpty())
        corps["telephone"] = telephone.toStdString();
    if (!commune.isEmpty())
        corps["commune"] = commune.toStdString();
    if (!directeur.isEmpty())
        corps["directeur"] = directeur.toStdString();
    return corps;
}

Json ModifierEtablissementPayload::toJson() const {
    Json corps = Json::object();
    // The name does not go through texteOuNul: a blank one is sent as "", and the edit dialog
    // refuses it beforehand.
    corps["nom"] = nom.trimmed().toStdString();
    corps["sousTitre"] = texteOuNul(sousTitre);
    corps["adresse"] = texteOuNul(adresse);
    corps["telephone"] = texteOuNul(telephone);
    corps["email"] = texteOuNul(email);
    corps["siteWeb"] = texteOuNul(siteWeb);
    corps["numeroEmployeur"] = texteOuNul(numeroEmployeur);
    corps["directeur"] = texteOuNul(directeur);
    corps["tutelles"] = texteOuNul(tutelles);
    corps["devise"] = texteOuNul(devise);
    corps["releveTutelles"] = texteOuNul(releveTutelles);
    corps["releveEcole"] = texteOuNul(releveEcole);
    corps["releveSignataire"] = texteOuNul(releveSignataire);
    return corps;
}

} // namespace korvane
