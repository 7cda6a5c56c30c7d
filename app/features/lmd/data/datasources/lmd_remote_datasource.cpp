/*
 * Lists and creates programmes through "/lmd/programmes". Listing finds the array in the answer
 * and maps its objects with LmdMapper; creation posts the payload's JSON and returns the id found
 * in the answer. Nothing is caught here, so request and reading errors reach whoever awaits the
 * task.
 */
#include "features/lmd/data/datasources/lmd_remote_datasource.h"

#include "framework/json/json_reading.h"

#include <QUuid>

namespace korvane {

using Json = nlohmann::ordered_json;

QString lmdClientId(const QString& prefix) {
    // For "prog_" this gives a text such as "prog_3f2b8c1e-9a4". Eleven random hex digits remain,
    // far fewer than in a full UUID.
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().left(12);
}

Json CreateProgrammePayload::toJson() const {
    Json json{{"id", lmdClientId(QStringLiteral("prog_")).toStdString()},
              {"code", code.toStdString()},
              {"libelle", libelle.toStdString()},
              {"cycle", cycle.toStdString()},
              {"dureeAnnees", dureeAnnees},
              {"etablissementId", etablissementId.toStdString()}};
    // An empty domaine is left out of the body rather than sent as empty text.
    if (!domaine.isEmpty())
        json["domaine"] = domaine.toStdString();
    return json;
}

namespace lmd_detail {

const Json& _asList(const Json& body) {
    return json::arrayOrItems(body);
}

qint64 _toInt(const Json* value) {
    if (!value)
        return 0;
    return json::lenientInt64(*value).value_or(0);
}

} // namespace lmd_detail

ProgrammeLmd LmdMapper::programmeFromJson(const Json& j) {
    // Read only to refuse a value of the wrong kind.
    (void)json::optionalText(j, "statut");
    (void)json::optionalText(j, "specialite");
    (void)json::optionalText(j, "etablissementId");
    ProgrammeLmd p;
    p.id = json::optionalText(j, "id").value_or(QString());
    p.code = json::optionalText(j, "code").value_or(QString());
    p.libelle = json::optionalText(j, "libelle").value_or(QString());
    // A programme without a cycle reads as "licence", whereas the id, code and libelle fall back
    // to empty text.
    p.cycle = json::optionalText(j, "cycle").value_or(QStringLiteral("licence"));
    p.dureeAnnees = lmd_detail::_toInt(json::optionalKey(j, "dureeAnnees"));
    p.domaine = json::optionalText(j, "domaine");
    p.nbNiveaux = lmd_detail::_toInt(json::optionalKey(j, "nbNiveaux"));
    p.nbUes = lmd_detail::_toInt(json::optionalKey(j, "nbUes"));
    p.totalEcts = lmd_detail::_toInt(json::optionalKey(j, "totalEcts"));
    p.nbInscrits = lmd_detail::_toInt(json::optionalKey(j, "nbInscrits"));
    return p;
}

LmdRemoteDataSourceImpl::LmdRemoteDataSourceImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

QCoro::Task<std::vector<ProgrammeLmd>> LmdRemoteDataSourceImpl::listerProgrammes() {
    // This copy keeps the client alive during the wait, even if the data source is destroyed
    // meanwhile.
    const auto api = api_;
    auto requete = api->client().get(QStringLiteral("/lmd/programmes"));
    const http::Response reponse = co_await std::move(requete);
    // liste can refer into reponse.data, so the response stays a named local until the mapping is
    // done.
    const Json& liste = lmd_detail::_asList(reponse.data);
    co_return json::mapObjects(liste, "programmes", LmdMapper::programmeFromJson);
}

QCoro::Task<QString> LmdRemoteDataSourceImpl::creerProgramme(CreateProgrammePayload payload) {
    const auto api = api_;
    auto requete = api->client().post(QStringLiteral("/lmd/programmes"), payload.toJson());
    const http::Response reponse = co_await std::move(requete);
    co_return json::lenientText(reponse.data, "id").value_or(QString());
}

} // namespace korvane
