#pragma once

#include "core/auth/in_memory_secure_storage.h"
#include "core/auth/token_storage.h"
#include "core/errors/exceptions.h"
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "framework/async/clock.h"
#include "framework/http/http_error.h"
#include "support/async_test.h"
#include "support/stand_in_server.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace korvane::test {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// A signed-looking token whose claims are `claims` (the signature is never checked).
inline QString makeJwt(const Json& claims) {
    const auto part = [](const QByteArray& raw) {
        return QString::fromLatin1(
            raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return part(R"({"alg":"HS256","typ":"JWT"})") + QLatin1Char('.') +
           part(QByteArray::fromStdString(claims.dump())) + QStringLiteral(".c2lnbmF0dXJl");
}

// ApiClient against the stand-in service, with tokens in memory and a fixed clock.
class ApiFixture : public ::testing::Test {
protected:
    ApiFixture() { api = makeApi(); }

    std::unique_ptr<ApiClient> makeApi(std::chrono::milliseconds timeout = 10s) {
        ApiClientConfig config;
        config.baseUrl = ApiBaseUrl::check(server.baseUrl());
        config.network = &network;
        config.connectTimeout = config.sendTimeout = config.receiveTimeout = timeout;
        return std::make_unique<ApiClient>(tokens, config);
    }

    http::HttpClient& client() { return api->client(); }

    QDateTime now() const { return clock.nowUtc(); }
    // A token that expires `seconds` after the test clock's now.
    QString tokenExpiringIn(qint64 seconds, const char* subject = "u1") const {
        return makeJwt({{"sub", subject}, {"exp", now().toSecsSinceEpoch() + seconds}});
    }
    void storeSession(const QString& access, const QString& refresh, qint64 expiresInSeconds) {
        run(tokens->save(access, now().addSecs(expiresInSeconds), refresh));
    }
    // The answer the web service gives to a successful refresh.
    static Reply refreshAnswer(const QString& access, const QString& refresh) {
        return Reply::json(
            200,
            {{"tokens", {{"accessToken", access.toStdString()}, {"refreshToken", refresh.toStdString()}}},
             {"user", {{"id", "u1"}}}});
    }

    // Runs a request that must fail and gives its error.
    http::HttpError failure(QCoro::Task<http::Response> task) {
        try {
            run(std::move(task));
        } catch (const http::HttpError& e) {
            return e;
        }
        ADD_FAILURE() << "the request succeeded";
        throw std::runtime_error("no failure");
    }

    StandInServer server;
    QNetworkAccessManager network;
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    std::shared_ptr<TokenStorage> tokens = std::make_shared<TokenStorage>(secure);
    async::FixedClock clock{QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC)};
    async::ScopedClock useClock{clock};
    std::unique_ptr<ApiClient> api;
};

} // namespace korvane::test
