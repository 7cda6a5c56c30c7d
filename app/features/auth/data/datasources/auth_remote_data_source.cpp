/*
 * Sends the authentication requests and turns the JSON answers into DTOs. login and me need a body
 * and let errors through; logout ignores the answer.
 */
#include "features/auth/data/datasources/auth_remote_data_source.h"

#include "core/network/api_client.h"
#include "framework/json/json_error.h"
#include "framework/http/http_error.h"

namespace korvane {

namespace {

// Returns a reference into the response, so the response must outlive its use; callers keep it in
// a local variable.
const nlohmann::ordered_json& bodyOf(const http::Response& response) {
    if (!response.hasBody())
        throw json::JsonShapeError(QStringLiteral("Réponse sans contenu"));
    return response.data;
}

} // namespace

AuthRemoteDataSourceImpl::AuthRemoteDataSourceImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

QCoro::Task<LoginResponseDto> AuthRemoteDataSourceImpl::login(LoginRequestDto request) {
    // A local copy keeps the client alive across the wait, even if this data source is destroyed
    // meanwhile.
    const auto api = api_;
    const http::Response response =
        co_await api->client().post(QStringLiteral("/auth/login"), request.toJson());
    co_return LoginResponseDto::fromJson(bodyOf(response));
}

QCoro::Task<> AuthRemoteDataSourceImpl::logout(QString refreshToken) {
    const auto api = api_;
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["refreshToken"] = refreshToken.toStdString();
    // Only HTTP-client errors are swallowed; an exception of another type still reaches the
    // caller.
    try {
        co_await api->client().post(QStringLiteral("/auth/logout"), std::move(body));
    } catch (const http::HttpError&) {
        // Signing out goes on locally whatever the web service says.
    }
}

QCoro::Task<UserDto> AuthRemoteDataSourceImpl::me() {
    const auto api = api_;
    const http::Response response = co_await api->client().get(QStringLiteral("/auth/me"));
    co_return UserDto::fromJson(bodyOf(response));
}

} // namespace korvane
