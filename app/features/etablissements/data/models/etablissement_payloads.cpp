#include "features/etablissements/data/models/etablissement_payloads.h"

#include "core/utils/record_id.h"

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString& texte) {
    return texte.toStdString();
}

Json texteOuNul(const QString& texte) {
    const QString propre = texte.trimmed();
    return propre.isEmpty() ? Json(nullptr) : Json(utf8(propre));
}

} // namespace

Json CreateEtablissementPayload::toJson() const {
    Json corps = Json::object();
    corps["id"] = utf8(RecordId::nouveau(QStringLiteral("etab_")));
    corps["nom"] = utf8(nom);
    corps["code"] = utf8(code);
    corps["region"] = utf8(region);
    if (!telephone.isEmpty())
        corps["telephone"] = utf8(telephone);
    if (!commune.isEmpty())
        corps["commune"] = utf8(commune);
    if (!directeur.isEmpty())
        corps["directeur"] = utf8(directeur);
    return corps;
}

Json ModifierEtablissementPayload::toJson() const {
    Json corps = Json::object();
    corps["nom"] = utf8(nom.trimmed());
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
