/*
 * Checks the dashboard figures from the HTTP answer up to the provider that keeps one snapshot per
 * academic year. Parsing is tested on the remote source alone, where a bad value throws; through
 * the provider, the same exception ends up in the error state. The other tests follow the query
 * sent, the reuse of years already loaded, explicit reloads and a change of user. Those tests sign
 * a user in first, then read a year and wait until it is no longer loading.
 */
#include "features/dashboard/presentation/providers/dashboard_providers.h"
#include "framework/json/json_error.h"
#include "support/dashboard_fixture.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

using Snapshot = state::AsyncValue<DashboardSnapshot>;

class DashboardData : public ScopeFixture {
protected:
    // Returns data or an error, whichever ends the load. It does not invalidate anything, so a
    // year already loaded comes back at once without a request.
    Snapshot attendre(const QString& annee) {
        const auto p = dashboardProvider(annee);
        scope->read(p);
        EXPECT_TRUE(spinUntil([&] { return !scope->read(p).isLoading(); }));
        return scope->read(p);
    }
};

struct CasLecture {
    const char* nom;
    Reply reponse;
    std::optional<DashboardSnapshot> attendu; // nothing: the load fails
};

} // namespace

TEST_F(DashboardData, ReadsEachFigureAndFailsOnAValueThatIsNotANumber) {
    // Absent and null figures read as 0, and so does an empty body, but a value of another kind is
    // refused, even a string of digits or a boolean. Integer figures drop their fraction toward
    // zero: 12.9 gives 12 and -2.7 gives -2, not -3. A value such as 1e30 exceeds the 64-bit range
    // of about 9.2e18 and is an error, not a clipped number.
    const CasLecture cas[] = {
        {"full",
         Reply::json({{"elevesInscrits", 1234},
                      {"tauxRecouvrement", 0.853},
                      {"tauxPresence", 1},
                      {"alertesNonLues", 3},
                      {"recettesMois", 1500000.5},
                      {"resteARecouvrer", 250000}}),
         DashboardSnapshot{1234, 0.853, 1.0, 3, 1500000.5, 250000.0}},
        {"empty object", Reply::json(Json::object()), DashboardSnapshot{}},
        {"empty body", Reply::empty(200), DashboardSnapshot{}},
        {"nulls", Reply::json({{"elevesInscrits", nullptr}, {"tauxPresence", nullptr}, {"recettesMois", 7}}),
         DashboardSnapshot{0, 0, 0, 0, 7.0, 0}},
        {"reals for integers are cut toward zero",
         Reply::json({{"elevesInscrits", 12.9}, {"alertesNonLues", -2.7}}),
         DashboardSnapshot{12, 0, 0, -2, 0, 0}},
        {"digits in a string", Reply::json({{"recettesMois", "1500"}}), std::nullopt},
        {"a boolean", Reply::json({{"elevesInscrits", true}}), std::nullopt},
        {"an array body", Reply::json(Json::array()), std::nullopt},
        {"beyond 64 bits", Reply::json({{"elevesInscrits", 1e30}}), std::nullopt},
    };
    // Called without the provider, so that the exception itself reaches the test.
    DashboardRemoteDataSourceImpl source(sharedApi);
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        server.clearRules();
        server.on("GET", "/dashboard/snapshot", c.reponse);
        if (c.attendu) {
            EXPECT_EQ(run(source.obtenirSnapshot("2025-2026", std::nullopt)), *c.attendu);
        } else {
            EXPECT_THROW(run(source.obtenirSnapshot("2025-2026", std::nullopt)), json::JsonShapeError);
        }
    }
}

TEST_F(DashboardData, AFigureOfTheWrongKindPutsTheYearInTheErrorState) {
    server.on("GET", "/dashboard/snapshot", Reply::json({{"recettesMois", "1500"}}));
    demarrer(utilisateur("u1"));
    const auto etat = attendre("2025-2026");
    ASSERT_TRUE(etat.hasError());
    // The state keeps the original exception, so its type can still be told apart by rethrowing
    // it.
    EXPECT_THROW(std::rethrow_exception(etat.error()), json::JsonShapeError);
    // The message names the faulty field.
    EXPECT_TRUE(etat.errorMessage().contains("recettesMois"));
}

TEST_F(DashboardData, TheQueryCarriesTheYearAndTheUsersEstablishment) {
    server.on("GET", "/dashboard/snapshot", Reply::json(Json::object()));
    struct Cas {
        User user;
        // Nothing means the parameter must be absent from the query; an empty string means it must
        // be present with an empty value.
        std::optional<QString> etablissement;
    };
    // The space and the slash in "etab 7/b" check that the identifier survives URL encoding, which
    // is why the values are compared fully decoded.
    const Cas cas[] = {
        {utilisateur("dir", UserRole::directeurEtablissement, QStringLiteral("etab 7/b")), "etab 7/b"},
        {utilisateur("admin", UserRole::superAdmin, std::nullopt), std::nullopt},
        {utilisateur("vide", UserRole::comptable, QString("")), QString("")},
    };
    demarrer(std::nullopt);
    for (const auto& c : cas) {
        SCOPED_TRACE(c.user.id.toStdString());
        // Forgets the earlier users' requests, so that the last one recorded belongs to this case.
        server.clearRequests();
        seConnecter(c.user);
        attendre("2025-2026");
        // The last one is the signed-in user's (the sign-in passes through nobody).
        const auto requetes = server.requestsTo("GET", "/dashboard/snapshot");
        ASSERT_FALSE(requetes.empty());
        const auto& q = requetes.back().queryItems;
        EXPECT_EQ(q.queryItemValue("anneeAcademique", QUrl::FullyDecoded), "2025-2026");
        EXPECT_EQ(q.hasQueryItem("etablissementId"), c.etablissement.has_value());
        if (c.etablissement) {
            EXPECT_EQ(q.queryItemValue("etablissementId", QUrl::FullyDecoded), *c.etablissement);
        }
    }
}

TEST_F(DashboardData, AYearSeenBeforeIsKeptWhileRafraichirFetchesAgain) {
    // Each snapshot request gets the next number, so the figure shown tells which request produced
    // it. Other paths are declined with nullopt.
    int n = 0;
    server.handle([&](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.path != "/dashboard/snapshot")
            return std::nullopt;
        return Reply::json({{"elevesInscrits", ++n}});
    });
    demarrer(utilisateur("u1"));

    // The first year gives 1, the second 2, and going back to the first gives 1 again: each year
    // has its own kept snapshot, and three reads cost two requests.
    EXPECT_EQ(attendre("2024-2025").value().elevesInscrits, 1);
    EXPECT_EQ(attendre("2025-2026").value().elevesInscrits, 2);
    EXPECT_EQ(attendre("2024-2025").value().elevesInscrits, 1);
    EXPECT_EQ(server.count("GET", "/dashboard/snapshot"), 2);

    // A reload shows loading first, then the new snapshot.
    std::vector<Snapshot::Status> vus;
    auto ecoute =
        scope->listen(dashboardProvider("2024-2025"), [&](const Snapshot& v) { vus.push_back(v.status()); });
    run(scope->read(dashboardProvider("2024-2025").notifier()).rafraichir());
    // Exactly two entries: the listener is expected to hear only changes, not the value already
    // present when it was added.
    EXPECT_EQ(vus, (std::vector{Snapshot::Status::Loading, Snapshot::Status::Data}));
    // The third request's number, so the reload replaced the kept 1.
    EXPECT_EQ(scope->read(dashboardProvider("2024-2025")).value().elevesInscrits, 3);
    EXPECT_EQ(server.count("GET", "/dashboard/snapshot"), 3);
}

TEST_F(DashboardData, AFailedReloadShowsTheErrorAndTheNextOneRecovers) {
    server.on("GET", "/dashboard/snapshot", Reply::json({{"elevesInscrits", 5}}));
    demarrer(utilisateur("u1"));
    ASSERT_TRUE(attendre("2025-2026").isData());

    // Used for one request only, ahead of the standing rule, which answers 5 again afterwards.
    server.once("GET", "/dashboard/snapshot", Reply::json(500, {{"message", "panne"}}));
    auto& notifier = scope->read(dashboardProvider("2025-2026").notifier());
    // The failed request does not throw out of the reload; it is found in the provider's state
    // instead.
    run(notifier.rafraichir());
    const auto etat = scope->read(dashboardProvider("2025-2026"));
    ASSERT_TRUE(etat.hasError());
    EXPECT_FALSE(etat.hasValue()); // no zeros in place of a failure
    // A refused request keeps its HTTP error, unlike a malformed figure, which leaves a
    // JsonShapeError.
    EXPECT_THROW(std::rethrow_exception(etat.error()), http::HttpError);

    // An error does not block later reloads: this one reaches the standing rule and brings back
    // the 5.
    run(scope->read(dashboardProvider("2025-2026").notifier()).rafraichir());
    EXPECT_EQ(scope->read(dashboardProvider("2025-2026")).value().elevesInscrits, 5);
}

TEST_F(DashboardData, SigningInAsAnotherUserFetchesTheYearAgainForTheirEstablishment) {
    server.on("GET", "/dashboard/snapshot", Reply::json(Json::object()));
    demarrer(utilisateur("u1", UserRole::directeurEtablissement, QStringLiteral("etab-1")));
    attendre("2025-2026");
    seConnecter(utilisateur("u2", UserRole::directeurEtablissement, QStringLiteral("etab-2")));
    attendre("2025-2026");
    const auto requetes = server.requestsTo("GET", "/dashboard/snapshot");
    // A lower bound, because only the last request matters here: it must carry the second user's
    // establishment for the very same year.
    ASSERT_GE(requetes.size(), 2u);
    EXPECT_EQ(requetes.back().queryItems.queryItemValue("etablissementId"), "etab-2");
}
