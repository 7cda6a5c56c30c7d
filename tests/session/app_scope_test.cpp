// The core providers, the session over them, and the synchronisation scope and engine.

#include "app_scope_fixture.h"

using namespace korvane;
using namespace korvane::test;

namespace {

using Scope = AppScopeTest;

// Repeated reads must give the same object. A second database or API client in one scope would
// split state that the DAOs and the session expect to share.
TEST_F(Scope, LongLivedServicesAreBuiltOnce) {
    const auto api = scope->read(apiClientProvider);
    const auto database = scope->read(databaseProvider);
    EXPECT_EQ(scope->read(apiClientProvider), api);
    EXPECT_EQ(scope->read(databaseProvider), database);
    EXPECT_EQ(scope->read(tokenStorageProvider), scope->read(tokenStorageProvider));
    EXPECT_EQ(scope->read(connectivityServiceProvider), scope->read(connectivityServiceProvider));
    EXPECT_EQ(&scope->read(syncQueueDaoProvider)->attachedDatabase(), database.get());
    // Nothing listens to these providers, so this lets any pending disposal run and then checks
    // that the database is still the same one.
    drainEvents();
    EXPECT_EQ(scope->read(databaseProvider), database);

    // The local pointer keeps the database object alive past the scope, so that it can still be
    // asked whether it was closed.
    scope.reset();
    EXPECT_TRUE(database->isClosed());
}

TEST_F(Scope, SignInAndOutThroughTheSession) {
    settleCheck();
    EXPECT_EQ(authState(), AuthState::unauthenticated());

    // With no connection the sign-in ends in an offline failure before any request is sent. The
    // empty request list also covers the session check that ran first.
    connectivity->kinds = {ConnectivityKind::none};
    run(auth().login(QStringLiteral("awa@ecole.ne"), QStringLiteral("secret")));
    const AuthState horsLigne = authState();
    ASSERT_TRUE(horsLigne.is<AuthError>());
    EXPECT_TRUE(horsLigne.as<AuthError>()->failure->is<OfflineFailure>());
    EXPECT_TRUE(server.requests().empty());

    // A list holding both none and wifi counts as connected: one usable kind is enough.
    connectivity->kinds = {ConnectivityKind::none, ConnectivityKind::wifi};
    signInAs(userJson("u1", "awa@ecole.ne"));
    EXPECT_EQ(scope->read(currentUserProvider)->id, "u1");
    EXPECT_EQ(secure->size(), 3);

    // With the server gone the sign-out request cannot succeed, yet the session must still end and
    // the secure storage must be emptied.
    server.close();
    signOut();
    EXPECT_FALSE(scope->read(currentUserProvider));
    EXPECT_EQ(secure->size(), 0);
}

TEST_F(Scope, TheScopeFollowsTheSignedInUser) {
    settleCheck();
    EXPECT_EQ(scope->read(syncScopeIdProvider), std::nullopt);
    struct Case {
        Json etablissementId;
        const char* scopeId;
    };
    // An account with a null or empty etablissement gets the scope "global". That is distinct from
    // nullopt, which means nobody is signed in. The user id stays the same, so only the
    // etablissement can explain the difference.
    const Case cases[] = {{"etab_7", "etab_7"}, {nullptr, "global"}, {"", "global"}};
    for (const Case& c : cases) {
        Json user = userJson("u1", "awa@ecole.ne");
        user["etablissementId"] = c.etablissementId;
        signInAs(user);
        EXPECT_EQ(scope->read(syncScopeIdProvider), QString::fromUtf8(c.scopeId));
        signOut();
        EXPECT_EQ(scope->read(syncScopeIdProvider), std::nullopt);
    }
}

TEST_F(Scope, NobodySignedInMeansOneOfflineAndNoEngine) {
    settleCheck();
    std::vector<SyncStatus> statuses;
    auto listening = scope->listen(syncStatusProvider, [&](const state::AsyncValue<SyncStatus>& v) {
        if (v.isData())
            statuses.push_back(v.value());
    });
    ASSERT_TRUE(spinUntil([&] { return !statuses.empty(); }));
    // Gives a repeated status time to arrive; the exact comparison below would then show it.
    drainEvents();
    EXPECT_EQ(statuses, std::vector<SyncStatus>{SyncStatus::offline});
    EXPECT_EQ(scope->read(syncEngineProvider), nullptr);
    EXPECT_EQ(connectivity->listeners(), 0);
}

TEST_F(Scope, OneEnginePerSignedInScope) {
    settleCheck();
    signInAs(userJson("u1", "awa@ecole.ne", "etab_1"));
    const auto first = scope->read(syncEngineProvider);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->scopeId(), "etab_1");
    EXPECT_EQ(scope->read(syncEngineProvider), first);
    // The engine is what listens to connectivity here, so the listener count shows how many
    // engines are active.
    EXPECT_EQ(connectivity->listeners(), 1);

    // The engine's statuses reach the dashboard's provider.
    std::vector<SyncStatus> statuses;
    auto listening = scope->listen(syncStatusProvider, [&](const state::AsyncValue<SyncStatus>& v) {
        if (v.isData())
            statuses.push_back(v.value());
    });
    connectivity->report({ConnectivityKind::none});
    ASSERT_TRUE(spinUntil([&] { return !statuses.empty(); }));
    EXPECT_EQ(statuses, std::vector<SyncStatus>{SyncStatus::offline});
    // Puts the connection back, since the second sign-in below would otherwise end in an offline
    // failure.
    connectivity->kinds = {ConnectivityKind::wifi};

    signOut();
    // The pointer held by the test outlives the provider's own, which lets the test see that the
    // engine was disposed. It also keeps the address in use, so the later comparison with the
    // second engine is a real one.
    EXPECT_TRUE(first->isDisposed());
    EXPECT_EQ(connectivity->listeners(), 0);
    EXPECT_EQ(scope->read(syncEngineProvider), nullptr);

    signInAs(userJson("u2", "ali@ecole.ne", "etab_2"));
    const auto second = scope->read(syncEngineProvider);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->scopeId(), "etab_2");
    EXPECT_FALSE(second->isDisposed());
    // One again, not two: the first engine's subscription did not survive the sign-out.
    EXPECT_EQ(connectivity->listeners(), 1);
}

TEST_F(Scope, EndingTheScopeStopsTheEngineBeforeClosingTheDatabase) {
    settleCheck();
    signInAs(userJson("u1", "awa@ecole.ne"));
    const auto engine = scope->read(syncEngineProvider);
    const auto database = scope->read(databaseProvider);
    // Stays empty if the engine never cancels its subscription, and an empty optional is not equal
    // to false, so that case fails too.
    std::optional<bool> closedWhenStopped;
    // Runs when the connectivity subscription is cancelled and notes whether the database was
    // already closed. An engine stopped after that point could still be using a closed database.
    connectivity->onCancel = [&] { closedWhenStopped = database->isClosed(); };

    scope.reset();

    EXPECT_TRUE(engine->isDisposed());
    EXPECT_EQ(closedWhenStopped, false);
    EXPECT_TRUE(database->isClosed());
}

} // namespace
