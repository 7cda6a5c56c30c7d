/*
 * Checks how a table of nested routes turns an address into a stack of pages, outermost first,
 * with the parameters read from its path and query. One shared table serves the matching and the
 * failing addresses: the first test compares whole results case by case, the second expects a
 * single error page for whatever matches nothing. The last test builds malformed tables and
 * expects the constructor itself to refuse them, before any address is matched.
 */
#include "framework/routing/route_matcher.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace korvane::routing;

namespace {

// Returning null is enough, since these tests check that a builder is present and do not call it.
const PageBuilder page = [](const RouteMatch&) -> QWidget* { return nullptr; };

// Sibling order matters: "creer" stands before ":id" so that /classes/creer reaches the literal
// page. A route may also span two segments, as "dossier/:id" does, and then adds one page rather
// than two: /frais/grilles/g1/modifier has four segments but gives three pages.
std::vector<Route> table() {
    return {
        {"/", page, {}},
        {"/login", page, {}},
        {"/classes",
         page,
         {
             {"creer", page, {}},
             {":id", page, {{"modifier", page, {}}, {"affectation", page, {}}}},
         }},
        {"/frais",
         page,
         {
             {"encaissement", page, {}},
             {"dossier/:id", page, {}},
             {"grilles", page, {{"creer", page, {}}, {":id/modifier", page, {}}}},
         }},
        {"/caisse", page, {}},
        // Groups its child without a page of its own.
        {"/groupe", nullptr, {{"feuille", page, {}}}},
    };
}

QStringList patterns(const RouteMatchList& list) {
    QStringList out;
    for (const auto& p : list.pages)
        out << p.routePath;
    return out;
}

QStringList matchedLocations(const RouteMatchList& list) {
    QStringList out;
    for (const auto& p : list.pages)
        out << p.matchedLocation;
    return out;
}

// The matched locations keep the percent encoding of the address while the parameters are decoded:
// a%2Fb%3Fc stays as it is in the location and becomes "a/b?c" in the id. An encoded slash
// therefore does not split a segment.
struct MatchCase {
    const char* location;
    QStringList patterns;
    QStringList matchedLocations;
    QMap<QString, QString> pathParameters;
    QMap<QString, QString> queryParameters;
};

} // namespace

TEST(RouteMatcher, MatchesAddressesToTheirPageStacks) {
    const RouteMatcher matcher(table());
    const std::vector<MatchCase> cases = {
        {"/", {"/"}, {"/"}, {}, {}},
        {"/caisse", {"/caisse"}, {"/caisse"}, {}, {}},
        {"/frais/encaissement?eleve=e1",
         {"/frais", "/frais/encaissement"},
         {"/frais", "/frais/encaissement"},
         {},
         {{"eleve", "e1"}}},
        {"/frais/encaissement", {"/frais", "/frais/encaissement"}, {"/frais", "/frais/encaissement"}, {}, {}},
        {"/frais/encaissement?eleve=a%26b%3Dc",
         {"/frais", "/frais/encaissement"},
         {"/frais", "/frais/encaissement"},
         {},
         {{"eleve", "a&b=c"}}},
        {"/classes/c9/affectation",
         {"/classes", "/classes/:id", "/classes/:id/affectation"},
         {"/classes", "/classes/c9", "/classes/c9/affectation"},
         {{"id", "c9"}},
         {}},
        // A literal child declared before ":id" wins.
        {"/classes/creer", {"/classes", "/classes/creer"}, {"/classes", "/classes/creer"}, {}, {}},
        // Nothing under "creer": the address falls back to ":id".
        {"/classes/creer/modifier",
         {"/classes", "/classes/:id", "/classes/:id/modifier"},
         {"/classes", "/classes/creer", "/classes/creer/modifier"},
         {{"id", "creer"}},
         {}},
        {"/classes/a%2Fb%3Fc",
         {"/classes", "/classes/:id"},
         {"/classes", "/classes/a%2Fb%3Fc"},
         {{"id", "a/b?c"}},
         {}},
        {"/frais/dossier/%C3%A9l%C3%A8ve%201",
         {"/frais", "/frais/dossier/:id"},
         {"/frais", "/frais/dossier/%C3%A9l%C3%A8ve%201"},
         {{"id", "élève 1"}},
         {}},
        {"/frais/grilles/g1/modifier",
         {"/frais", "/frais/grilles", "/frais/grilles/:id/modifier"},
         {"/frais", "/frais/grilles", "/frais/grilles/g1/modifier"},
         {{"id", "g1"}},
         {}},
        {"/classes/", {"/classes"}, {"/classes"}, {}, {}},
        {"/groupe/feuille", {"/groupe/feuille"}, {"/groupe/feuille"}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        const RouteMatchList list = matcher.match(QString::fromUtf8(c.location));
        ASSERT_FALSE(list.isError());
        EXPECT_EQ(patterns(list), c.patterns);
        EXPECT_EQ(matchedLocations(list), c.matchedLocations);
        // Whole maps are compared, so a parameter too many fails as well. In
        // /classes/creer/modifier the id must be "creer", although the literal route was declared
        // first.
        EXPECT_EQ(list.pathParameters, c.pathParameters);
        EXPECT_EQ(list.queryParameters, c.queryParameters);
        for (const auto& p : list.pages) {
            // Every page of the stack receives the parameters and the whole address.
            EXPECT_EQ(p.pathParameters, c.pathParameters);
            EXPECT_EQ(p.queryParameters, c.queryParameters);
            // The full address with its query goes to each page, unlike matchedLocation, which
            // stops at the page's own part of the path.
            EXPECT_EQ(p.location, QString::fromUtf8(c.location));
            EXPECT_TRUE(p.builder);
        }
    }
}

TEST(RouteMatcher, GivesTheErrorForAddressesThatMatchNothing) {
    const RouteMatcher matcher(table());
    // A trailing slash is tolerated above, but an empty segment in the middle does not fill ":id".
    // /frais/dossier lacks its id, /groupe has no builder of its own, letter case counts, and an
    // address must start with a slash.
    for (const char* location : {"/inconnu", "/classes/c9/inconnu", "/classes//affectation", "/frais/dossier",
                                 "/groupe", "", "classes", "https://ailleurs.example/classes", "/CLASSES"}) {
        SCOPED_TRACE(location);
        const RouteMatchList list = matcher.match(QString::fromUtf8(location));
        EXPECT_EQ(list.error, RouteErrorKind::NotFound);
        // An address without a match still yields one page, so a reader of the list finds
        // something to show. The size is asserted because pages[0] is read next.
        ASSERT_EQ(list.pages.size(), 1u);
        EXPECT_TRUE(list.pages[0].isError());
        EXPECT_EQ(list.pages[0].location, QString::fromUtf8(location));
    }
    const RouteMatchList list = matcher.match("/inconnu?x=1");
    EXPECT_EQ(list.pages[0].location, "/inconnu?x=1");
    // The query is parsed even when the path matches nothing; an absent name gives nullopt rather
    // than an empty string.
    EXPECT_EQ(list.pages[0].queryParameter("x"), std::optional<QString>("1"));
    EXPECT_EQ(list.pages[0].queryParameter("y"), std::nullopt);
}

TEST(RouteMatcher, RefusesMalformedTables) {
    // Refused in turn: a top-level path without its slash, a child path with one, an empty child
    // path and a parameter without a name. The last table is well formed and shows that a child
    // may hold several segments.
    EXPECT_THROW(RouteMatcher({{"login", page, {}}}), std::invalid_argument);
    EXPECT_THROW(RouteMatcher({{"/a", page, {{"/b", page, {}}}}}), std::invalid_argument);
    EXPECT_THROW(RouteMatcher({{"/a", page, {{"", page, {}}}}}), std::invalid_argument);
    EXPECT_THROW(RouteMatcher({{"/a/:", page, {}}}), std::invalid_argument);
    EXPECT_NO_THROW(RouteMatcher({{"/a", page, {{"b/:id", page, {}}}}}));
}
