#include "features/communication/data/models/communication_payloads.h"

#include "core/utils/record_id.h"

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString& texte) {
    return texte.toStdString();
}

Json listeCommunicationPayloads(const QStringList& textes) {
    auto tableau = Json::array();
    for (const QString& t : textes)
        tableau.push_back(utf8(t));
    return tableau;
}

} // namespace

Json CreateAnnoncePayload::toJson() const {
    Json corps = Json::object();
    corps["id"] = utf8(RecordId::nouveau(QStringLiteral("ann_")));
    corps["titre"] = utf8(titre);
    corps["contenu"] = utf8(contenu);
    corps["type"] = utf8(type);
    corps["canaux"] = listeCommunicationPayloads(canaux);
    Json ciblage = Json::object();
    ciblage["roles"] = listeCommunicationPayloads(roles);
    corps["criteresCiblage"] = std::move(ciblage);
    corps["etablissementId"] = utf8(etablissementId);
    return corps;
}

Json CreateTemplatePayload::toJson() const {
    Json corps = Json::object();
    corps["id"] = utf8(RecordId::nouveau(QStringLiteral("tpl_")));
    corps["code"] = utf8(code);
    corps["libelle"] = utf8(libelle);
    corps["contenu"] = utf8(contenu);
    corps["isAuto"] = isAuto;
    corps["variablesAttendues"] = listeCommunicationPayloads(variablesAttendues);
    corps["etablissementId"] = utf8(etablissementId);
    return corps;
}

Json EnvoyerSmsPayload::toJson() const {
    Json corps = Json::object();
    corps["templateCode"] = utf8(templateCode);
    corps["numero"] = utf8(numero);
    Json valeurs = Json::object();
    for (const auto& [nom, valeur] : variables)
        valeurs[utf8(nom)] = utf8(valeur);
    corps["variables"] = std::move(valeurs);
    corps["etablissementId"] = utf8(etablissementId);
    return corps;
}

} // namespace korvane
