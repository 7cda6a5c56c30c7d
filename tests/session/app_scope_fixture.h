#pragma once

#include "core/core_providers.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "framework/async/fire_and_forget.h"
#include "support/app_scope.h"
#include "sync_scope.h"

#include "session_fixture.h"

namespace korvane::test {

// The application's provider scope over the stand-in service, with the session and the
// synchronisation scope the application installs.
class AppScopeTest : public AppScopeFixture {
protected:
    AppScopeTest()
        : AppScopeFixture({syncScopeIdProvider.overrideWith(syncScopeOverride)}) {
        server.on("POST", "/auth/logout", Reply::empty(204));
    }

    AuthState authState() { return scope->read(authNotifierProvider); }
    AuthNotifier& auth() { return scope->read(authNotifierProvider.notifier()); }
    void settleCheck() {
        ASSERT_TRUE(spinUntil([&] { return !authState().is<AuthChecking>(); }));
    }
    void signOut() {
        run(auth().logout());
        ASSERT_EQ(authState(), AuthState::unauthenticated());
    }
};

} // namespace korvane::test
