/*
 * Turns each communication operation into one HTTP request and hands the answer's body to
 * CommunicationMapper. Plain lists share one helper coroutine, while the other calls are
 * coroutines of their own that build the request, await it and map the result. Each coroutine
 * holds its own shared pointer to the ApiClient, so a suspended call does not depend on the data
 * source still existing.
 */
#include "features/communication/data/datasources/communication_remote_data_source.h"

#include "core/network/api_client.h"
#include "features/communication/data/models/communication_mapper.h"
#include "framework/http/path_segment.h"
#include "framework/json/json_reading.h"

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

const QString kAnnonces = QStringLiteral("/annonces");
const QString kTemplates = QStringLiteral("/sms/templates");

// The id goes through http::pathSegment before it is joined, while racine and suite are added as
// they are. For the id 42 and the suffix "/publier", the announcements' root gives
// "/annonces/42/publier".
QString sousChemin(const QString& racine, const QString& id, const char* suite = "") {
    return racine + QLatin1Char('/') + http::pathSegment(id) + QLatin1String(suite);
}

// The element type of the list is whatever lire returns. Parameters are taken by value because the
// coroutine outlives the caller's expression; quoi is a bare pointer used after the suspension, so
// pass a string literal.
template <typename Read>
QCoro::Task<std::vector<std::decay_t<std::invoke_result_t<Read, const Json&>>>>
listeCommunicationRemote(std::shared_ptr<ApiClient> api, QString chemin, http::RequestParams params, const char* quoi, Read lire) {
    auto requete = api->client().get(chemin, std::move(params));
    const http::Response reponse = co_await std::move(requete);
    // CommunicationMapper::liste comes first so that a null body gives an empty list instead of a
    // shape error.
    co_return json::mapObjects(CommunicationMapper::liste(reponse.data, quoi), quoi, lire);
}

} // namespace

CommunicationRemoteDataSourceImpl::CommunicationRemoteDataSourceImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

QCoro::Task<std::vector<Annonce>> CommunicationRemoteDataSourceImpl::listerAnnonces() {
    // Not a coroutine itself: it returns the helper's task, which owns its copy of api_.
    return listeCommunicationRemote(api_, kAnnonces, {}, "Annonces", CommunicationMapper::annonceFromJson);
}

QCoro::Task<Annonce> CommunicationRemoteDataSourceImpl::creerAnnonce(CreateAnnoncePayload payload) {
    // The local copy keeps the client alive across the co_await. After resuming, the code uses
    // this copy and no member, so it holds even if the data source was destroyed in the meantime.
    const auto api = api_;
    auto requete = api->client().post(kAnnonces, payload.toJson());
    const http::Response reponse = co_await std::move(requete);
    co_return CommunicationMapper::annonceFromJson(reponse.data);
}

QCoro::Task<PublicationAnnonce> CommunicationRemoteDataSourceImpl::publierAnnonce(QString id) {
    const auto api = api_;
    // Sent without a body, since the path alone names the announcement. An answer with a null body
    // maps to counts of 0.
    auto requete = api->client().post(sousChemin(kAnnonces, id, "/publier"));
    const http::Response reponse = co_await std::move(requete);
    co_return CommunicationMapper::publicationFromJson(reponse.data);
}

QCoro::Task<std::vector<Annonce>> CommunicationRemoteDataSourceImpl::listerMesAnnonces() {
    // Same route and same mapping as listerAnnonces; only the query pourMoi=1 tells the two
    // requests apart.
    return listeCommunicationRemote(api_, kAnnonces, {.query = {{QStringLiteral("pourMoi"), QStringLiteral("1")}}}, "Annonces",
                 CommunicationMapper::annonceFromJson);
}

QCoro::Task<qint64> CommunicationRemoteDataSourceImpl::nombreNonLues() {
    const auto api = api_;
    auto requete = api->client().get(QStringLiteral("/annonces/non-lues"));
    const http::Response answer = co_await std::move(requete);
    // The two branches differ in value category, so the conditional yields a temporary, which the
    // reference keeps alive until the coroutine ends. A null body becomes an empty object and
    // therefore a count of 0.
    const Json& objet = answer.data.is_null() ? Json::object() : json::object(answer.data, "Réponse des annonces");
    co_return json::optionalInt64(objet, "nonLues", json::Fraction::Drop).value_or(0);
}

QCoro::Task<> CommunicationRemoteDataSourceImpl::marquerLue(QString id) {
    const auto api = api_;
    auto requete = api->client().post(sousChemin(kAnnonces, id, "/lu"));
    // The answer is awaited but its body is not read, so finishing normally says only that the
    // request did not fail.
    co_await std::move(requete);
}

QCoro::Task<std::vector<TemplateSms>> CommunicationRemoteDataSourceImpl::listerTemplates() {
    return listeCommunicationRemote(api_, kTemplates, {}, "Modèles SMS", CommunicationMapper::templateFromJson);
}

QCoro::Task<QString> CommunicationRemoteDataSourceImpl::creerTemplate(CreateTemplatePayload payload) {
    const auto api = api_;
    auto requete = api->client().post(kTemplates, payload.toJson());
    const http::Response reponse = co_await std::move(requete);
    // Only the id is taken from the answer; a caller that needs the whole template has to list the
    // templates again.
    co_return CommunicationMapper::templateIdFromJson(reponse.data);
}

QCoro::Task<> CommunicationRemoteDataSourceImpl::modifierTemplate(QString id, bool actif) {
    const auto api = api_;
    Json corps = Json::object();
    // The body holds this one key, for example {"actif":false}, so no other field of the template
    // is sent.
    corps["actif"] = actif;
    auto requete = api->client().patch(sousChemin(kTemplates, id), std::move(corps));
    co_await std::move(requete);
}

QCoro::Task<QStringList> CommunicationRemoteDataSourceImpl::activerSmsAuto() {
    const auto api = api_;
    // The fixed word "automatiques" stands where modifierTemplate puts an id, so the path is built
    // directly and not by sousChemin.
    auto requete = api->client().post(kTemplates + QStringLiteral("/automatiques"));
    const http::Response reponse = co_await std::move(requete);
    co_return CommunicationMapper::creesFromJson(reponse.data);
}

QCoro::Task<> CommunicationRemoteDataSourceImpl::envoyerSms(EnvoyerSmsPayload payload) {
    const auto api = api_;
    auto requete = api->client().post(QStringLiteral("/sms/envoyer"), payload.toJson());
    co_await std::move(requete);
}

QCoro::Task<RelanceRetards> CommunicationRemoteDataSourceImpl::relancerRetards() {
    const auto api = api_;
    auto requete = api->client().post(QStringLiteral("/sms/relances-retard"));
    const http::Response reponse = co_await std::move(requete);
    co_return CommunicationMapper::relanceFromJson(reponse.data);
}

QCoro::Task<HistoriqueSms> CommunicationRemoteDataSourceImpl::historiqueSms() {
    const auto api = api_;
    auto requete = api->client().get(QStringLiteral("/sms/messages"));
    const http::Response reponse = co_await std::move(requete);
    // One answer carries both the totals and the messages, so this goes through an object mapper
    // and not through the list helper.
    co_return CommunicationMapper::historiqueFromJson(reponse.data);
}

QCoro::Task<std::vector<communication::EtablissementLeger>>
CommunicationRemoteDataSourceImpl::listerEtablissements() {
    // The route lies outside the announcement and SMS paths, but the answer is read as a list in
    // the same way.
    return listeCommunicationRemote(api_, QStringLiteral("/etablissements"), {}, "Établissements", CommunicationMapper::etabFromJson);
}

} // namespace korvane
