/*
 * Turns the announcement, template and SMS requests into the JSON objects sent as request bodies.
 * Text goes from QString to UTF-8 through toStdString(), and string lists pass through one shared
 * helper. Nothing is checked here: an empty field is written as an empty string.
 */
#include "features/communication/data/models/communication_payloads.h"

#include "core/utils/record_id.h"

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

// Starting from Json::array() makes an empty list come out as [] where a default Json would come
// out as null.
Json listeCommunicationPayloads(const QStringList& textes) {
    auto tableau = Json::array();
    for (const QString& t : textes)
        tableau.push_back(t.toStdString());
    return tableau;
}

} // namespace

Json CreateAnnoncePayload::toJson() const {
    Json corps = Json::object();
    corps["id"] = RecordId::nouveau(QStringLiteral("ann_")).toStdString();
    corps["titre"] = titre.toStdString();
    corps["contenu"] = contenu.toStdString();
    corps["type"] = type.toStdString();
    corps["canaux"] = listeCommunicationPayloads(canaux);
    Json ciblage = Json::object();
    ciblage["roles"] = listeCommunicationPayloads(roles);
    corps["criteresCiblage"] = std::move(ciblage);
    corps["etablissementId"] = etablissementId.toStdString();
    return corps;
}

Json CreateTemplatePayload::toJson() const {
    Json corps = Json::object();
    corps["id"] = RecordId::nouveau(QStringLiteral("tpl_")).toStdString();
    corps["code"] = code.toStdString();
    corps["libelle"] = libelle.toStdString();
    corps["contenu"] = contenu.toStdString();
    corps["isAuto"] = isAuto;
    corps["variablesAttendues"] = listeCommunicationPayloads(variablesAttendues);
    corps["etablissementId"] = etablissementId.toStdString();
    return corps;
}

Json EnvoyerSmsPayload::toJson() const {
    Json corps = Json::object();
    corps["templateCode"] = templateCode.toStdString();
    corps["numero"] = numero.toStdString();
    // Created as an object so that an SMS without variables sends {} and not null. Pairs keep the
    // vector's order; a name given twice keeps its first place and takes the last value.
    Json valeurs = Json::object();
    for (const auto& [nom, valeur] : variables)
        valeurs[nom.toStdString()] = valeur.toStdString();
    corps["variables"] = std::move(valeurs);
    corps["etablissementId"] = etablissementId.toStdString();
    return corps;
}

} // namespace korvane
