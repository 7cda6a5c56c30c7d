/*
 * Builds the JSON bodies sent when employees, contracts and payslips are created or changed. The
 * creation bodies draw a fresh prefixed id from RecordId on every call, so build the body once and
 * reuse it if the same record must be sent again. An employee's editable fields come from
 * champs(), which serves as the update body and is copied into the creation body. The month's
 * entries are written by SaisieMois::ajouterA into an object supplied by the caller, so they can
 * stand alone or sit beside a payslip's own keys.
 */
#include "features/rh/data/models/rh_payloads.h"

#include "core/utils/record_id.h"

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

// QString holds UTF-16, while the JSON library expects UTF-8 in its strings; toStdString does that
// conversion.
std::string utf8Paie(const QString& texte) {
    return texte.toStdString();
}

// For free text: "  12 " is sent as "12", and a blank field as null.
Json texteOuNul(const QString& texte) {
    const QString propre = texte.trimmed();
    return propre.isEmpty() ? Json(nullptr) : Json(utf8Paie(propre));
}

// For values that are either set or not: the text isn't trimmed, and an empty one stays an empty
// text instead of null.
Json optionnel(const std::optional<QString>& texte) {
    return texte ? Json(utf8Paie(*texte)) : Json(nullptr);
}

} // namespace

// Every key is always present, with null for an empty optional field, so an update states cleared
// fields explicitly.
Json EmployePayload::champs() const {
    Json corps = Json::object();
    corps["nom"] = utf8Paie(nom);
    corps["prenoms"] = utf8Paie(prenoms);
    corps["fonction"] = utf8Paie(fonction);
    corps["dateEmbauche"] = utf8Paie(dateEmbauche);
    corps["sexe"] = optionnel(sexe);
    corps["cnss"] = texteOuNul(cnss);
    corps["telephone"] = texteOuNul(telephone);
    corps["adresse"] = texteOuNul(adresse);
    corps["rib"] = texteOuNul(rib);
    corps["categorie"] = texteOuNul(categorie);
    corps["service"] = texteOuNul(service);
    corps["situationMatrimoniale"] = optionnel(situationMatrimoniale);
    corps["nombreEnfants"] = nombreEnfants;
    corps["tauxAbattementFamille"] = tauxAbattementFamille;
    corps["declareCnss"] = declareCnss;
    return corps;
}

Json EmployePayload::toJson() const {
    Json corps = Json::object();
    corps["id"] = utf8Paie(RecordId::nouveau(QStringLiteral("emp_")));
    // Held in a local so that begin() and end() refer to the same object; two calls to champs()
    // would give iterators of different temporaries.
    const Json propres = champs();
    for (auto it = propres.begin(); it != propres.end(); ++it)
        corps[it.key()] = it.value();
    corps["etablissementId"] = utf8Paie(etablissementId);
    return corps;
}

Json CreateContratEmploiPayload::toJson() const {
    Json corps = Json::object();
    corps["id"] = utf8Paie(RecordId::nouveau(QStringLiteral("cte_")));
    corps["employeId"] = utf8Paie(employeId);
    corps["type"] = utf8Paie(type);
    corps["dateDebut"] = utf8Paie(dateDebut);
    corps["salaireBaseFcfa"] = salaireBaseFcfa;
    corps["etablissementId"] = utf8Paie(etablissementId);
    if (!indemnitesFixes.empty()) {
        Json indemnites = Json::object();
        // Labels become object keys, so a repeated label would keep only its last amount: 5000
        // then 7000 sends 7000.
        for (const auto& [libelle, montant] : indemnitesFixes)
            indemnites[utf8Paie(libelle)] = montant;
        corps["indemnitesFixes"] = std::move(indemnites);
    }
    return corps;
}

// Adds to the given object without clearing it, and overwrites a key of the same name. The days
// are always written; the amounts are written only when positive.
void SaisieMois::ajouterA(Json& corps) const {
    corps["joursTravailles"] = joursTravailles;
    if (!gainsAdditionnels.empty()) {
        Json gains = Json::array();
        for (const auto& [libelle, montant] : gainsAdditionnels) {
            // Zero and negative gains are dropped one by one. If that leaves none, an empty array
            // is still sent, whereas an empty input list omits the key.
            if (montant > 0)
                gains.push_back(Json{{"libelle", utf8Paie(libelle)}, {"montantFcfa", montant}});
        }
        corps["gainsAdditionnels"] = std::move(gains);
    }
    if (avantagesNatureFcfa > 0)
        corps["avantagesNatureFcfa"] = avantagesNatureFcfa;
    if (avancesFcfa > 0)
        corps["avancesFcfa"] = avancesFcfa;
    if (autresRetenuesFcfa > 0)
        corps["autresRetenuesFcfa"] = autresRetenuesFcfa;
}

Json SaisieMois::toJson() const {
    Json corps = Json::object();
    ajouterA(corps);
    return corps;
}

Json GenererFichePayload::toJson() const {
    Json corps = Json::object();
    corps["id"] = utf8Paie(RecordId::nouveau(QStringLiteral("fp_")));
    corps["employeId"] = utf8Paie(employeId);
    corps["moisPaie"] = utf8Paie(moisPaie);
    corps["etablissementId"] = utf8Paie(etablissementId);
    // The month's entries go at the top level of the body, not under a key of their own.
    saisie.ajouterA(corps);
    return corps;
}

} // namespace korvane
