#pragma once

// The application's edges as a test holds them, and its provider scope over them.
//
//   class ElevesData : public test::AppScopeFixture {};
//   TEST_F(ElevesData, ListsFromTheCacheWhenOffline) {
//       server.on("GET", "/eleves", test::Reply::json(Json::array({{{"id", "e1"}}})));
//       signInAs(userJson("u1", "awa@ecole.ne", "etab_1"));
//       const auto repository = read(eleveRepositoryProvider); // over api(), database(), connectivity
//       ASSERT_TRUE(run(repository->getEleves()).isSuccess());
//       connectivity->setOnline(false);
//       EXPECT_EQ(run(repository->getEleves()).value().size(), 1u);
//   }
//
// `StandInEdges` alone gives the same edges to a test that builds its objects by hand, and its
// overrides() to a test that starts the whole application (startKorvane(edges.overrides())).

#include "core/auth/in_memory_secure_storage.h"
#include "core/auth/token_storage.h"
#include "core/core_providers.h"
#include "core/database/app_database.h"
#include "core/network/api_client.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "framework/async/clock.h"
#include "framework/state/provider.h"
#include "framework/state/scope_work.h"
#include "support/async_test.h"
#include "support/fake_connectivity.h"
#include "support/make_jwt.h"
#include "support/stand_in_server.h"

#include <QDate>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTime>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace korvane::test {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// A user as the web service sends it.
inline Json userJson(const char* id, const char* email, const char* etablissementId = "etab_1") {
    Json u{{"id", id},        {"email", email},     {"nom", "Diallo"},
           {"prenom", "Awa"}, {"role", "caissier"}, {"etablissementId", nullptr}};
    if (etablissementId)
        u["etablissementId"] = etablissementId;
    return u;
}

// The stand-in web service, the documents folder in a temporary folder, tokens in memory, a
// connectivity the test switches and a fixed clock (1 March 2025, 08:00 UTC unless told).
struct StandInEdges {
    static QDateTime defaultNow() { return QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC); }

    explicit StandInEdges(const QDateTime& now = defaultNow())
        : clock(now) {}

    // The client's settings against the stand-in service.
    ApiClientConfig apiConfig(std::chrono::milliseconds timeout = 10s) {
        ApiClientConfig config;
        config.baseUrl = ApiBaseUrl::check(server.baseUrl());
        config.network = &network;
        config.connectTimeout = config.sendTimeout = config.receiveTimeout = timeout;
        return config;
    }
    // A client of its own over the same tokens, with other time-outs.
    std::unique_ptr<ApiClient> makeApi(std::chrono::milliseconds timeout = 10s) {
        return std::make_unique<ApiClient>(tokens, apiConfig(timeout));
    }
    AppDatabase::DocumentsFolder documentsFolder() const {
        return [folder = dir.path()] { return folder; };
    }
    // The platform's parts of a provider scope: what the entry point installs in the application.
    std::vector<state::Override> overrides() {
        return {secureStorageProvider.overrideWithValue(secure),
                tokenStorageProvider.overrideWithValue(tokens),
                documentsFolderProvider.overrideWithValue(documentsFolder()),
                apiClientConfigProvider.overrideWithValue(apiConfig()),
                connectivitySourceProvider.overrideWithValue(connectivity)};
    }

    QDateTime now() const { return clock.nowUtc(); }
    // A token for `subject` that expires `expiresInSeconds` after the clock's now.
    QString tokenFor(const char* subject = "u1", qint64 expiresInSeconds = 3600) const {
        return makeJwt({{"sub", subject}, {"exp", now().toSecsSinceEpoch() + expiresInSeconds}});
    }
    // Stores a signed-in session, as a sign-in does.
    void storeSession(const QString& access, const QString& refresh = QStringLiteral("r-1"),
                      qint64 expiresInSeconds = 3600) {
        run(tokens->save(access, now().addSecs(expiresInSeconds), refresh));
    }

    async::FixedClock clock;
    async::ScopedClock useClock{clock};
    StandInServer server;
    QNetworkAccessManager network;
    QTemporaryDir dir;
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    std::shared_ptr<TokenStorage> tokens = std::make_shared<TokenStorage>(secure);
    std::shared_ptr<FakeConnectivitySource> connectivity = std::make_shared<FakeConnectivitySource>();
};

// A provider scope over StandInEdges; `extra` overrides come after the edges' and win over them.
// A derived fixture whose overrides use its own members captures `this` in overrideWith: the
// recipe runs at the first read, once the fixture is built.
class AppScopeFixture : public ::testing::Test, public StandInEdges {
protected:
    explicit AppScopeFixture(std::vector<state::Override> extra = {}, const QDateTime& now = defaultNow())
        : StandInEdges(now) {
        auto all = overrides();
        for (auto& o : extra)
            all.push_back(std::move(o));
        scope = std::make_unique<state::ProviderScope>(std::move(all));
    }
    // As the program ends: the tasks still running end while the edges are there (a task cut off
    // from its answer would never end), then the scope goes.
    ~AppScopeFixture() override {
        settleTasks();
        scope.reset();
        drainEvents();
    }

    void settleTasks() {
        if (scope)
            state::settleWork(*scope, std::chrono::seconds(2));
    }

    template <typename T> decltype(auto) read(const T& provider) { return scope->read(provider); }
    std::shared_ptr<ApiClient> api() { return scope->read(apiClientProvider); }
    std::shared_ptr<AppDatabase> database() { return scope->read(databaseProvider); }

    // Signs `user` (see userJson) in through the application's session, the stand-in answering
    // the sign-in; currentUserProvider then gives it.
    void signInAs(const Json& user) {
        server.once("POST", "/auth/login",
                    Reply::json({{"tokens",
                                  {{"accessToken", makeJwt({{"sub", user["id"]}}).toStdString()},
                                   {"refreshToken", "r-1"}}},
                                 {"user", user}}));
        run(scope->read(authNotifierProvider.notifier())
                .login(QStringLiteral("awa@ecole.ne"), QStringLiteral("secret")));
        const AuthState state = scope->read(authNotifierProvider);
        ASSERT_TRUE(state.is<AuthAuthenticated>()) << state.toString().toStdString();
    }

    std::unique_ptr<state::ProviderScope> scope;
};

} // namespace korvane::test
