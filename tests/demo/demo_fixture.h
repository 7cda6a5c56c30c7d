#pragma once

#include "core/auth/in_memory_secure_storage.h"
#include "core/auth/jwt_utils.h"
#include "core/auth/token_storage.h"
#include "core/errors/exceptions.h"
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "demo-service/demo_frais.h"
#include "demo-service/demo_service.h"
#include "framework/async/clock.h"
#include "framework/http/http_client.h"
#include "support/async_test.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace korvane::test {

using Json = nlohmann::ordered_json;

// The demonstration service in this process on a free port, one clock shared by the service
// and the client, and the client's ApiClient (tokens in memory) pointed at it. `raw` is a
// client without interceptors, to read status codes and error bodies as sent.
class DemoFixture : public ::testing::Test {
protected:
    DemoFixture()
        : service_(demo::DemoServiceOptions{.now = [this] { return clock.nowUtc(); }}) {
        if (service_.listen(0) == 0)
            throw std::runtime_error("demo service: cannot listen");
        ApiClientConfig config;
        config.baseUrl = ApiBaseUrl::check(service_.baseUrl());
        config.network = &network;
        api = std::make_unique<ApiClient>(tokens, config);
        raw =
            std::make_unique<http::HttpClient>(http::ClientOptions{.baseUrl = service_.baseUrl()}, &network);
    }

    demo::DemoService& service() { return service_; }
    // The academic year of the shared clock, as the service and the client work it out, and the
    // year before: the demo school's data lives in these two.
    QString anneeCourante() const { return demo::anneeAcademiqueDe(clock.nowUtc()); }
    QString anneePrecedente() const { return demo::anneeAvant(anneeCourante()); }
    http::HttpClient& client() { return api->client(); }

    // Signs in through the service and stores the pair as the client's sign-in does.
    Json signIn(const char* email, const char* motDePasse = "demo2026") {
        const auto answer = run(client().post("/auth/login", {{"email", email}, {"motDePasse", motDePasse}}));
        const QString access =
            QString::fromStdString(answer.data["tokens"]["accessToken"].get<std::string>());
        const QString refresh =
            QString::fromStdString(answer.data["tokens"]["refreshToken"].get<std::string>());
        run(tokens->save(access, JwtUtils::extractExpiry(access).value_or(clock.nowUtc().addSecs(900)),
                         refresh));
        return answer.data;
    }

    // The failed answer of a request: its status and body.
    std::pair<int, Json> refusal(QCoro::Task<http::Response> task) {
        try {
            const auto answer = run(std::move(task));
            ADD_FAILURE() << "the request succeeded with " << answer.statusCode;
        } catch (const http::HttpError& e) {
            if (e.response())
                return {e.response()->statusCode, e.response()->data};
            ADD_FAILURE() << "no answer: " << e.what();
        }
        return {0, nullptr};
    }

    // The AppException a request of the client ends with.
    std::shared_ptr<const std::exception> clientFailure(QCoro::Task<http::Response> task) {
        try {
            run(std::move(task));
            ADD_FAILURE() << "the request succeeded";
        } catch (const http::HttpError& e) {
            return e.cause();
        }
        return nullptr;
    }

    static http::RequestParams bearer(const QString& token) {
        http::RequestParams params;
        params.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
        return params;
    }

    async::FixedClock clock{QDateTime::currentDateTimeUtc()};
    async::ScopedClock useClock{clock};
    QNetworkAccessManager network;
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    std::shared_ptr<TokenStorage> tokens = std::make_shared<TokenStorage>(secure);

private:
    demo::DemoService service_;

protected:
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<http::HttpClient> raw;
};

} // namespace korvane::test
