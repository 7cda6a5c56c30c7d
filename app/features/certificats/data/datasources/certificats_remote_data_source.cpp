/*
 * Sends the certificate requests through ApiClient and hands the bodies to CertificatMapper. The
 * plain lists share one helper; the other calls are coroutines that copy the api_ pointer before
 * waiting, so the client outlives a request even if this object does not. Errors pass through to
 * the caller, except the 404 that verifier reads as a verdict.
 */
#include "features/certificats/data/datasources/certificats_remote_data_source.h"

#include "core/network/api_client.h"
#include "framework/http/http_error.h"
#include "framework/http/path_segment.h"
#include "framework/json/json_reading.h"

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

const QString kCertificats = QStringLiteral("/certificats");

// A bare array; no body is an empty list, anything else fails the call.
template <typename Read>
QCoro::Task<std::vector<std::invoke_result_t<Read, const Json&>>>
tableauCertificatsRemote(std::shared_ptr<ApiClient> api, QString chemin, const char* quoi, Read lire) {
    // The client and the path are parameters by value, so the coroutine's frame owns them during
    // the wait. quoi is a bare pointer and must outlive the task, which the string literals passed
    // here do.
    auto requete = api->client().get(chemin);
    const http::Response reponse = co_await std::move(requete);
    if (reponse.data.is_null())
        co_return std::vector<std::invoke_result_t<Read, const Json&>>{};
    co_return json::mapObjects(json::array(reponse.data, quoi), quoi, lire);
}

} // namespace

CertificatsRemoteDataSourceImpl::CertificatsRemoteDataSourceImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

// Trims before encoding, otherwise outer spaces would become part of the segment: " C12 " gives
// "/certificats/verify/C12".
QString CertificatsRemoteDataSourceImpl::cheminVerification(const QString& numero) {
    return kCertificats + QStringLiteral("/verify/") + http::pathSegment(numero.trimmed());
}

// Not a coroutine itself: it returns the helper's task, which already holds its own copy of api_.
QCoro::Task<std::vector<Certificat>> CertificatsRemoteDataSourceImpl::lister() {
    return tableauCertificatsRemote(api_, kCertificats, "Certificats", CertificatMapper::fromJson);
}

QCoro::Task<Certificat> CertificatsRemoteDataSourceImpl::creer(CreateCertificatPayload payload) {
    const auto api = api_;
    auto requete = api->client().post(kCertificats, payload.toJson());
    const http::Response reponse = co_await std::move(requete);
    co_return CertificatMapper::fromJson(reponse.data);
}

QCoro::Task<Certificat> CertificatsRemoteDataSourceImpl::revoquer(QString id, QString motif) {
    const auto api = api_;
    Json corps = Json::object();
    corps["motif"] = motif.toStdString();
    auto requete = api->client().post(kCertificats + QLatin1Char('/') + http::pathSegment(id) +
                                          QStringLiteral("/revoquer"),
                                      std::move(corps));
    const http::Response reponse = co_await std::move(requete);
    co_return CertificatMapper::fromJson(reponse.data);
}

QCoro::Task<VerificationCertificat> CertificatsRemoteDataSourceImpl::verifier(QString numero) {
    const auto api = api_;
    Json inconnu;
    try {
        auto requete = api->client().get(cheminVerification(numero));
        const http::Response reponse = co_await std::move(requete);
        co_return CertificatMapper::verifFromJson(reponse.data);
    } catch (const http::HttpError& erreur) {
        // Only an unknown number is a verdict; any other error answer says nothing about it.
        const auto& reponse = erreur.response();
        // All three conditions are needed for a verdict. A 500, or a 404 whose body is null or an
        // array, is thrown again unchanged.
        if (erreur.statusCode() != 404 || !reponse || !reponse->data.is_object())
            throw;
        // Copied because the response belongs to the exception, which ends with this handler; the
        // copy is decoded after it.
        inconnu = reponse->data;
    }
    co_return CertificatMapper::verifFromJson(inconnu);
}

QCoro::Task<std::vector<certificats::EleveLeger>>
CertificatsRemoteDataSourceImpl::listerEleves(QString etablissementId) {
    const auto api = api_;
    http::RequestParams params;
    // A single request with a limit of 500; no further page is asked for.
    params.query = {{QStringLiteral("etablissementId"), etablissementId}, {QStringLiteral("limit"), QStringLiteral("500")}};
    auto requete = api->client().get(QStringLiteral("/eleves"), std::move(params));
    const http::Response reponse = co_await std::move(requete);
    co_return json::mapObjects(json::arrayOrItems(reponse.data), "Élèves", CertificatMapper::eleveFromJson);
}

QCoro::Task<std::vector<certificats::EtablissementLeger>> CertificatsRemoteDataSourceImpl::listerEtablissements() {
    return tableauCertificatsRemote(api_, QStringLiteral("/etablissements"), "Établissements", CertificatMapper::etabFromJson);
}

} // namespace korvane
