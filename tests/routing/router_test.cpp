/*
 * Exercises the router's stack of pages and the redirect that may replace a requested address.
 * go() rebuilds the stack from the nested routes, push() adds one page on top, and pop() uncovers
 * the page below. The redirect is consulted again for the address it returns until it answers
 * nullopt or the limit is passed, and refreshOn() ties a signal to a new run of it. The tests
 * change a captured local state, emit that signal and then read the stack, without any event loop.
 */
#include "change_source.h"
#include "framework/routing/router.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::routing;

namespace {

const PageBuilder nullPage = [](const RouteMatch&) -> QWidget* { return nullptr; };

std::vector<Route> routerTable() {
    std::vector<Route> routes = {
        {"/", nullPage, {}},
        {"/login", nullPage, {}},
        {"/dashboard", nullPage, {}},
        {"/classes", nullPage, {{":id", nullPage, {{"affectation", nullPage, {}}}}}},
        {"/frais", nullPage, {{"encaissement", nullPage, {}}}},
    };
    // Adds /r0 to /r8, one more than the redirect chains below need, so that reaching the limit is
    // not mistaken for an unknown address.
    for (int i = 0; i <= 8; ++i)
        routes.push_back({QStringLiteral("/r%1").arg(i), nullPage, {}});
    return routes;
}

// Reads the stack from the bottom to the top; the last entry is the current page.
QStringList locations(const Router& router) {
    QStringList out;
    for (const auto& p : router.stack())
        out << p.location;
    return out;
}

// A session in three states, and the redirect that keeps a user on the right side of it.
enum class Session { Checking, SignedOut, SignedIn };

// Captures the session by reference, so a test changes the outcome by assigning its variable,
// which must outlive the router. The target's own address is let through in each state: returning
// "/login" for "/login" would redirect to itself without end. When given, runs counts the calls.
Redirect sessionRedirect(const Session& session, int* runs = nullptr) {
    return [&session, runs](const RouteMatchList& target) -> std::optional<QString> {
        if (runs)
            ++*runs;
        if (session == Session::Checking)
            return target.path == "/" ? std::nullopt : std::optional<QString>("/");
        if (session == Session::SignedOut)
            return target.path == "/login" ? std::nullopt : std::optional<QString>("/login");
        // "/" is the waiting page of the checking state, so a signed-in user is moved on from it
        // just as from the sign-in page.
        if (target.path == "/login" || target.path == "/")
            return QStringLiteral("/dashboard");
        return std::nullopt;
    };
}

} // namespace

TEST(Router, GoReplacesTheStackWithTheNestedPages) {
    Router router({.routes = routerTable()});
    // Without an initialLocation the router starts at "/".
    EXPECT_EQ(locations(router), QStringList({"/"}));
    EXPECT_FALSE(router.canPop());

    router.go("/classes/c9/affectation?onglet=2");
    // Only the innermost page carries the query; the parents keep the plain address that popping
    // uncovers.
    EXPECT_EQ(locations(router),
              QStringList({"/classes", "/classes/c9", "/classes/c9/affectation?onglet=2"}));
    EXPECT_EQ(router.location(), "/classes/c9/affectation?onglet=2");
    EXPECT_EQ(router.current().pathParameter("id"), "c9");
    EXPECT_TRUE(router.canPop());

    // Popping a nested page uncovers its parent at the parent's own address.
    EXPECT_TRUE(router.pop());
    EXPECT_EQ(router.location(), "/classes/c9");
    EXPECT_TRUE(router.pop());
    EXPECT_EQ(router.location(), "/classes");
    EXPECT_FALSE(router.canPop());
    // The last page cannot be popped: pop() returns false and leaves the location as it was.
    EXPECT_FALSE(router.pop());
    EXPECT_EQ(router.location(), "/classes");

    router.go("/dashboard");
    EXPECT_EQ(locations(router), QStringList({"/dashboard"}));
}

TEST(Router, PushStacksTheInnermostPageAndPopReturns) {
    Router router({.routes = routerTable(), .initialLocation = "/dashboard"});
    QSignalSpy changed(&router, &Router::changed);

    router.push("/frais/encaissement?eleve=e1");
    // push() adds the innermost page alone: /frais, which go() would have placed beneath it, is
    // absent.
    EXPECT_EQ(locations(router), QStringList({"/dashboard", "/frais/encaissement?eleve=e1"}));
    EXPECT_EQ(router.current().queryParameter("eleve"), std::optional<QString>("e1"));
    EXPECT_EQ(router.current().routePath, "/frais/encaissement");
    router.push("/classes/c1");
    EXPECT_EQ(router.stack().size(), 3u);
    // Each push is its own page, even for the same address.
    router.push("/classes/c1");
    // The keys tell apart two pages with the same address, so one can leave while the other stays.
    EXPECT_NE(router.stack()[2].key, router.stack()[3].key);

    EXPECT_TRUE(router.canPop());
    router.pop();
    router.pop();
    EXPECT_EQ(router.location(), "/frais/encaissement?eleve=e1");
    router.pop();
    EXPECT_EQ(router.location(), "/dashboard");
    EXPECT_FALSE(router.canPop());
    // Three pushes and three pops give one signal each. The spy was created after the router, so
    // the initial navigation is not counted.
    EXPECT_EQ(changed.count(), 6);

    router.push("/classes/c1");
    router.go("/frais");
    // go() drops pushed pages too, rather than adding to them.
    EXPECT_EQ(locations(router), QStringList({"/frais"}));
}

TEST(Router, UnknownAddressGivesTheErrorPage) {
    const PageBuilder errorPage = [](const RouteMatch&) -> QWidget* { return nullptr; };
    Router router({.routes = routerTable(), .initialLocation = "/nulle-part?x=1", .errorBuilder = errorPage});
    ASSERT_EQ(router.stack().size(), 1u);
    EXPECT_EQ(router.current().error, RouteErrorKind::NotFound);
    EXPECT_EQ(router.current().location, "/nulle-part?x=1");
    // The configured error builder is attached to the error page, so a caller can build it like an
    // ordinary one.
    EXPECT_TRUE(router.current().builder);
    EXPECT_EQ(router.location(), "/nulle-part?x=1");

    router.go("/dashboard");
    router.push("/classes/c1/inconnu");
    // A failed push stacks its error page over the dashboard instead of replacing the stack.
    EXPECT_EQ(router.stack().size(), 2u);
    EXPECT_EQ(router.current().error, RouteErrorKind::NotFound);
}

TEST(Router, RedirectRunsOnEveryNavigationAndOnRefresh) {
    Session session = Session::Checking;
    int runs = 0;
    test::ChangeSource source;
    Router router(
        {.routes = routerTable(), .initialLocation = "/dashboard", .redirect = sessionRedirect(session, &runs)});
    router.refreshOn(&source, &test::ChangeSource::changed);
    // The redirect already applies to the initial location: /dashboard was asked for, but the
    // session is still being checked.
    EXPECT_EQ(router.location(), "/");
    EXPECT_GT(runs, 0);

    // No change of state: the refresh stays where it is and tells nobody.
    QSignalSpy changed(&router, &Router::changed);
    emit source.changed();
    EXPECT_EQ(router.location(), "/");
    EXPECT_EQ(changed.count(), 0);

    session = Session::SignedOut;
    emit source.changed();
    EXPECT_EQ(router.location(), "/login");

    router.go("/classes/c9");
    EXPECT_EQ(router.location(), "/login");
    router.push("/frais");
    // The redirect applies to a push as well, and its result is stacked: /frais becomes a second
    // /login above the first.
    EXPECT_EQ(locations(router), QStringList({"/login", "/login"}));
    router.pop();

    // An unknown address while signed out goes to the sign-in page first.
    router.go("/nulle-part");
    // The redirect is consulted even though the address matches no route, so its answer takes
    // precedence over the error page. Once signed in, the same address gives NotFound.
    EXPECT_EQ(router.location(), "/login");
    EXPECT_FALSE(router.current().isError());

    session = Session::SignedIn;
    emit source.changed();
    EXPECT_EQ(router.location(), "/dashboard");

    router.go("/login");
    EXPECT_EQ(router.location(), "/dashboard");
    router.go("/nulle-part");
    EXPECT_EQ(router.current().error, RouteErrorKind::NotFound);

    // Pushed pages stay when a refresh leads nowhere new...
    router.go("/classes");
    router.push("/frais/encaissement");
    emit source.changed();
    EXPECT_EQ(locations(router), QStringList({"/classes", "/frais/encaissement"}));
    // ...and go when it redirects.
    session = Session::SignedOut;
    router.refresh();
    // Unlike the refresh before it, this one has a new destination, so the whole stack is
    // replaced, pushed page included.
    EXPECT_EQ(locations(router), QStringList({"/login"}));
}

TEST(Router, AChangeReportedWhileTheRedirectRunsIsFollowedAfterwards) {
    Session session = Session::Checking;
    test::ChangeSource source;
    bool changeDuringRedirect = false;
    const Redirect inner = sessionRedirect(session);
    Router router({.routes = routerTable(), .initialLocation = "/", .redirect = [&](const RouteMatchList& target) {
                       const auto result = inner(target);
                       // The state changes just after this run read it.
                       if (changeDuringRedirect && !result) {
                           // The flag is lowered before the signal is emitted, so later runs of
                           // the redirect do not emit again.
                           changeDuringRedirect = false;
                           session = Session::SignedIn;
                           emit source.changed();
                       }
                       return result;
                   }});
    router.refreshOn(&source, &test::ChangeSource::changed);
    EXPECT_EQ(router.location(), "/");

    changeDuringRedirect = true;
    router.go("/classes");
    // The run for /classes returns "/", so the flag waits. The run for "/" returns nullopt, and
    // the session then becomes signed in. Following that nullopt alone would leave the user on
    // "/"; the change reported meanwhile brings another run, which leads from "/" to /dashboard.
    EXPECT_EQ(router.location(), "/dashboard");
}

TEST(Router, AllowsFiveRedirectsPerNavigation) {
    // "/r<n>" leads on to "/r<n+1>" until "/r<last>".
    int last = 0;
    const Redirect chain = [&last](const RouteMatchList& target) -> std::optional<QString> {
        // For an address such as /dashboard toInt() fails and gives 0, so the prefix is tested too
        // before the number is trusted.
        const int n = target.path.mid(2).toInt();
        if (!target.path.startsWith("/r") || n >= last)
            return std::nullopt;
        return QStringLiteral("/r%1").arg(n + 1);
    };
    Router router({.routes = routerTable(), .initialLocation = "/dashboard", .redirect = chain});

    last = 5;
    router.go("/r0");
    // From /r0 to /r5 takes exactly five redirects, the most that are allowed.
    EXPECT_EQ(router.location(), "/r5");
    EXPECT_FALSE(router.current().isError());

    last = 6;
    router.go("/r0");
    EXPECT_EQ(router.current().error, RouteErrorKind::TooManyRedirects);
    // With last at 6, /r0 needs six redirects and fails. The error page keeps the address first
    // asked for, not the one where the chain was cut. Starting from /r1 needs five and succeeds.
    EXPECT_EQ(router.current().location, "/r0");
    router.go("/r1");
    EXPECT_EQ(router.location(), "/r6");
}

TEST(Router, ARedirectLoopEndsOnTheErrorPage) {
    const Redirect loop = [](const RouteMatchList& target) -> std::optional<QString> {
        if (target.path == "/r1")
            return QStringLiteral("/r2");
        if (target.path == "/r2")
            return QStringLiteral("/r1");
        return std::nullopt;
    };
    Router router({.routes = routerTable(), .initialLocation = "/dashboard", .redirect = loop});
    router.go("/r1");
    EXPECT_EQ(router.current().error, RouteErrorKind::TooManyRedirects);
    // The loop ends on an error that carries the requested address, and the router still accepts
    // the next navigation.
    EXPECT_EQ(router.location(), "/r1");
    router.go("/dashboard");
    EXPECT_FALSE(router.current().isError());
}

TEST(Router, RedirectSeesThePathWithoutItsQuery) {
    QStringList seen;
    Router router({.routes = routerTable(),
                   .initialLocation = "/",
                   .redirect = [&seen](const RouteMatchList& target) -> std::optional<QString> {
                       seen << target.path + " | " + target.queryParameters.value("eleve");
                       return std::nullopt;
                   }});
    router.go("/frais/encaissement?eleve=e%201");
    // The redirect also ran for the initial location, hence last(). The query reaches it apart
    // from the path and already decoded: e%201 reads as "e 1".
    EXPECT_EQ(seen.last(), "/frais/encaissement | e 1");
}
