#pragma once

#include "core/auth/in_memory_secure_storage.h"
#include "core/auth/token_storage.h"
#include "core/database/app_database.h"
#include "core/network/api_client.h"
#include "core/network/connectivity_service.h"
#include "features/auth/data/datasources/auth_local_data_source.h"
#include "features/auth/data/datasources/auth_remote_data_source.h"
#include "features/auth/data/repositories/auth_repository_impl.h"
#include "features/auth/domain/usecases/get_current_user_use_case.h"
#include "features/auth/domain/usecases/login_use_case.h"
#include "features/auth/domain/usecases/logout_use_case.h"
#include "framework/async/clock.h"
#include "support/async_test.h"
#include "support/stand_in_server.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace korvane::test {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// A token whose claims are `claims`; the signature is never checked.
inline QString makeJwt(const Json& claims) {
    const auto part = [](const QByteArray& raw) {
        return QString::fromLatin1(
            raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return part(R"({"alg":"HS256","typ":"JWT"})") + QLatin1Char('.') +
           part(QByteArray::fromStdString(claims.dump())) + QStringLiteral(".c2lnbmF0dXJl");
}

inline Json userJson(const char* id, const char* email, const char* etablissementId = "etab_1") {
    Json u{{"id", id},        {"email", email},     {"nom", "Diallo"},
           {"prenom", "Awa"}, {"role", "caissier"}, {"etablissementId", nullptr}};
    if (etablissementId)
        u["etablissementId"] = etablissementId;
    return u;
}

// The platform's interfaces, up or not as a test sets them; it counts the questions.
struct FakeInterfaces final : ConnectivitySource {
    bool connected = true;
    int checks = 0;
    QCoro::Task<ConnectivityKinds> current() override {
        ++checks;
        ConnectivityKinds now{connected ? ConnectivityKind::ethernet : ConnectivityKind::none};
        co_return now;
    }
    state::Stream<ConnectivityKinds> changes() override { return {}; }
};

// The sign-in stack over the stand-in service, tokens in memory, a database in a temporary
// folder and a fixed clock.
class SessionTest : public ::testing::Test {
protected:
    SessionTest() { rebuild(); }
    ~SessionTest() override { database->close(); }

    ApiClientConfig apiConfig(std::chrono::milliseconds timeout = 10s) {
        ApiClientConfig config;
        config.baseUrl = ApiBaseUrl::check(server.baseUrl());
        config.network = &network;
        config.connectTimeout = config.sendTimeout = config.receiveTimeout = timeout;
        return config;
    }

    // A new repository over the same storage: what the next start of the application sees.
    void rebuild() {
        local = std::make_shared<AuthLocalDataSourceImpl>(database);
        repository =
            std::make_shared<AuthRepositoryImpl>(std::make_shared<AuthRemoteDataSourceImpl>(api), local,
                                                 tokens, std::make_shared<ConnectivityService>(interfaces));
    }

    QDateTime now() const { return clock.nowUtc(); }
    QString tokenFor(const char* subject, qint64 expiresInSeconds = 3600) const {
        return makeJwt({{"sub", subject}, {"exp", now().toSecsSinceEpoch() + expiresInSeconds}});
    }
    static Json loginAnswer(const QString& access, const QString& refresh, const Json& user) {
        return {{"tokens", {{"accessToken", access.toStdString()}, {"refreshToken", refresh.toStdString()}}},
                {"user", user}};
    }
    void storeSession(const QString& access, const QString& refresh = QStringLiteral("r-1")) {
        run(tokens->save(access, now().addSecs(3600), refresh));
    }
    void cache(const Json& user) { run(local->cacheUser(UserDto::fromJson(user))); }
    QStringList cachedIds() {
        QStringList ids;
        for (const auto& row : run(database->query(QStringLiteral("SELECT id FROM users ORDER BY id"))))
            ids << row.at(0).text();
        return ids;
    }
    std::optional<QString> secret(const QString& key) const { return secure->value(key); }

    async::FixedClock clock{QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC)};
    async::ScopedClock useClock{clock};
    StandInServer server;
    QNetworkAccessManager network;
    QTemporaryDir dir;
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    std::shared_ptr<TokenStorage> tokens = std::make_shared<TokenStorage>(secure);
    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(tokens, apiConfig());
    std::shared_ptr<AppDatabase> database =
        std::make_shared<AppDatabase>([folder = dir.path()] { return folder; });
    std::shared_ptr<FakeInterfaces> interfaces = std::make_shared<FakeInterfaces>();
    FakeInterfaces& connectivity = *interfaces;
    std::shared_ptr<AuthLocalDataSourceImpl> local;
    std::shared_ptr<AuthRepositoryImpl> repository;
};

} // namespace korvane::test
