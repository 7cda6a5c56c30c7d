/*
 * Sends the account requests and turns the JSON answers into DTOs. Each method is a coroutine that
 * starts its request, awaits the response and converts the body. Nothing is caught here, so a
 * failed request or an unexpected body surfaces where the caller awaits the task.
 */
#include "features/utilisateurs/data/datasources/users_remote_data_source.h"

#include "core/network/api_client.h"
#include "framework/http/path_segment.h"
#include "framework/json/json_reading.h"

namespace korvane {

namespace {

const QString kChemin = QStringLiteral("/users");

// The id "42" gives "/users/42".
QString cheminDe(const QString& id) {
    return kChemin + QLatin1Char('/') + http::pathSegment(id);
}

} // namespace

UsersRemoteDataSourceImpl::UsersRemoteDataSourceImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

QCoro::Task<std::vector<AppUserDto>> UsersRemoteDataSourceImpl::lister(UserSearchQuery query) {
    // The local copy keeps the client alive across the wait even if this object is destroyed
    // meanwhile, and nothing after the co_await touches a member. Arguments are taken by value for
    // the same reason: a reference could dangle once the coroutine is suspended.
    const auto api = api_;
    http::RequestParams params;
    for (auto& [cle, valeur] : query.queryParameters())
        params.query.push_back({cle, valeur});
    auto requete = api->client().get(kChemin, std::move(params));
    const http::Response reponse = co_await std::move(requete);
    // Tested first because mapObjects() expects an array.
    if (reponse.data.is_null())
        co_return std::vector<AppUserDto>();
    co_return json::mapObjects(reponse.data, "Utilisateurs", AppUserDto::fromJson);
}

QCoro::Task<AppUserDto> UsersRemoteDataSourceImpl::creer(CreateUserPayload payload) {
    const auto api = api_;
    auto requete = api->client().post(kChemin, payload.toJson());
    const http::Response reponse = co_await std::move(requete);
    co_return AppUserDto::fromJson(reponse.data);
}

QCoro::Task<AppUserDto> UsersRemoteDataSourceImpl::modifier(QString id, UpdateUserPayload payload) {
    const auto api = api_;
    auto requete = api->client().put(cheminDe(id), payload.toJson());
    const http::Response reponse = co_await std::move(requete);
    co_return AppUserDto::fromJson(reponse.data);
}

QCoro::Task<QString> UsersRemoteDataSourceImpl::reinitialiserMotDePasse(QString id) {
    const auto api = api_;
    auto requete = api->client().post(cheminDe(id) + QStringLiteral("/reset-password"));
    const http::Response reponse = co_await std::move(requete);
    // Here a missing password is not an error: the caller receives "" and has to treat it as "none
    // sent".
    if (reponse.data.is_null())
        co_return QString();
    co_return json::optionalText(json::object(reponse.data, "Réinitialisation"), "motDePasseInitial")
        .value_or(QString());
}

} // namespace korvane
