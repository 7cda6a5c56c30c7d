#pragma once

#include "core/auth/in_memory_secure_storage.h"
#include "core/core_providers.h"
#include "core/network/connectivity_source.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "framework/async/fire_and_forget.h"
#include "sync_scope.h"

#include "session_fixture.h"

#include <functional>
#include <map>

namespace korvane::test {

// The platform's interfaces as a test sets them; it says when a listener goes away.
class FakeConnectivitySource final : public ConnectivitySource {
public:
    ConnectivityKinds kinds{ConnectivityKind::wifi};
    std::function<void()> onCancel;

    QCoro::Task<ConnectivityKinds> current() override {
        ConnectivityKinds now = kinds;
        co_return now;
    }
    state::Stream<ConnectivityKinds> changes() override {
        return state::Stream<ConnectivityKinds>([this](auto onData, auto) {
            const int id = nextId_++;
            listeners_[id] = std::move(onData);
            return state::Subscription([this, id] {
                if (listeners_.erase(id) && onCancel)
                    onCancel();
            });
        });
    }
    void report(ConnectivityKinds now) {
        kinds = now;
        const auto listeners = listeners_;
        for (const auto& [id, listener] : listeners)
            listener(now);
    }
    int listeners() const { return int(listeners_.size()); }

private:
    std::map<int, state::Stream<ConnectivityKinds>::OnData> listeners_;
    int nextId_ = 1;
};

// The application's provider scope over the stand-in service, a temporary documents folder,
// tokens in memory and a connectivity the test sets.
class AppScopeTest : public ::testing::Test {
protected:
    AppScopeTest() {
        ApiClientConfig config;
        config.baseUrl = ApiBaseUrl::check(server.baseUrl());
        config.network = &network;
        config.connectTimeout = config.sendTimeout = config.receiveTimeout = 5s;
        scope = std::make_unique<state::ProviderScope>(std::vector<state::Override>{
            secureStorageProvider.overrideWithValue(secure),
            documentsFolderProvider.overrideWithValue([folder = dir.path()] { return folder; }),
            apiClientConfigProvider.overrideWithValue(config),
            connectivitySourceProvider.overrideWithValue(source),
            syncScopeIdProvider.overrideWith(syncScopeOverride),
        });
        server.on("POST", "/auth/logout", Reply::empty(204));
    }

    AuthState authState() { return scope->read(authNotifierProvider); }
    AuthNotifier& auth() { return scope->read(authNotifierProvider.notifier()); }
    void settleCheck() {
        ASSERT_TRUE(spinUntil([&] { return !authState().is<AuthChecking>(); }));
    }
    // Signs in as `user` through the session notifier.
    void signInAs(const Json& user) {
        server.once("POST", "/auth/login",
                    Reply::json({{"tokens",
                                  {{"accessToken", makeJwt({{"sub", user["id"]}}).toStdString()},
                                   {"refreshToken", "r-1"}}},
                                 {"user", user}}));
        run(auth().login(QStringLiteral("awa@ecole.ne"), QStringLiteral("secret")));
        ASSERT_TRUE(authState().is<AuthAuthenticated>()) << authState().toString().toStdString();
    }
    void signOut() {
        run(auth().logout());
        ASSERT_EQ(authState(), AuthState::unauthenticated());
    }

    async::FixedClock clock{QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC)};
    async::ScopedClock useClock{clock};
    StandInServer server;
    QNetworkAccessManager network;
    QTemporaryDir dir;
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    std::shared_ptr<FakeConnectivitySource> source = std::make_shared<FakeConnectivitySource>();
    std::unique_ptr<state::ProviderScope> scope;
};

} // namespace korvane::test
