#pragma once

#include "framework/routing/router.h"
#include "framework/state/provider.h"

#include <memory>
#include <optional>

namespace korvane {

class AuthState;

// Where the session state sends `location` (the path, without its query): nothing to stay.
// Keeps everybody on the splash page while the session is checked, on the sign-in page while
// nobody is signed in, and a signed-in user off both.
std::optional<QString> appRedirect(const AuthState& state, const QString& location);

// Every address of the application, with the page it shows. Pages are built in `scope`.
std::vector<routing::Route> appRouteTable(state::ProviderScope& scope);

// The router's settings: the table, the start at "/", appRedirect over the session state read
// from `scope` when it runs, and at most 5 redirects per navigation.
routing::RouterConfig appRouterConfig(state::ProviderScope& scope);

// The application's router, built once for the life of the scope. It starts at "/", runs
// appRedirect on every navigation (at most 5 redirects each) and again on every change of the
// session state.
extern const state::Provider<std::shared_ptr<routing::Router>> appRouterProvider;

} // namespace korvane
