/*
 * Talks to the establishments endpoint of the web service and turns its answers into entities
 * through the mapper. Each call starts a request, suspends until the response arrives and then
 * maps the body; errors pass through to whoever awaits the task.
 */
#include "features/etablissements/data/datasources/etablissements_remote_data_source.h"

#include "core/network/api_client.h"
#include "features/etablissements/data/models/etablissement_mapper.h"
#include "framework/http/path_segment.h"
#include "framework/json/json_reading.h"

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

const QString kChemin = QStringLiteral("/etablissements");

} // namespace

EtablissementsRemoteDataSourceImpl::EtablissementsRemoteDataSourceImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

QCoro::Task<std::vector<Etablissement>> EtablissementsRemoteDataSourceImpl::lister() {
    // The coroutine's own copy keeps the client alive during the wait, even if this object is
    // destroyed meanwhile.
    const auto api = api_;
    auto requete = api->client().get(kChemin, {.query = {{QStringLiteral("limit"), QStringLiteral("200")}}});
    const http::Response reponse = co_await std::move(requete);
    // Points into reponse, which lives in the coroutine's frame, so the list is not copied. It
    // stays null when neither accepted shape matches.
    const Json* elements = nullptr;
    if (reponse.data.is_array()) {
        elements = &reponse.data;
    } else if (reponse.data.is_object()) {
        const auto items = reponse.data.find("items");
        if (items != reponse.data.end() && items->is_array())
            elements = &*items;
    }
    if (!elements)
        co_return std::vector<Etablissement>();
    co_return json::mapObjects(*elements, "Établissements", EtablissementMapper::fromJson);
}

QCoro::Task<Etablissement> EtablissementsRemoteDataSourceImpl::creer(CreateEtablissementPayload payload) {
    const auto api = api_;
    auto requete = api->client().post(kChemin, payload.toJson());
    const http::Response reponse = co_await std::move(requete);
    // The result is built from the service's answer, not from the payload sent.
    co_return EtablissementMapper::fromJson(reponse.data);
}

QCoro::Task<Etablissement>
EtablissementsRemoteDataSourceImpl::modifier(QString id, ModifierEtablissementPayload payload) {
    const auto api = api_;
    auto requete = api->client().put(kChemin + QLatin1Char('/') + http::pathSegment(id), payload.toJson());
    const http::Response reponse = co_await std::move(requete);
    co_return EtablissementMapper::fromJson(reponse.data);
}

} // namespace korvane
