// The fee data sources against the stand-in web service and a store in a temporary folder.

#include "support/frais_data_fixture.h"

#include "framework/http/http_error.h"
#include "framework/json/json_error.h"

using namespace korvane;
using namespace korvane::test;

namespace {

using FraisSources = FraisDataTest;

// A missing year removes its key altogether instead of sending it empty. The whole query string is
// compared, so the order of the keys is fixed too.
TEST_F(FraisSources, ListingSchedulesWithoutYearSendsOnlyActif) {
    server.on("GET", "/frais/grilles", Reply::json(Json::array({grilleJson(grille("g1", "c1"))})));
    const auto grilles = run(remote->listerGrilles(std::nullopt));
    ASSERT_EQ(grilles.size(), 1u);
    EXPECT_EQ(server.requestsTo("GET", "/frais/grilles").at(0).query, "actif=true");
    run(remote->listerGrilles(QStringLiteral("2025-2026")));
    EXPECT_EQ(server.requestsTo("GET", "/frais/grilles").at(1).query, "anneeAcademique=2025-2026&actif=true");
}

// The schedule's request carries the schedule alone: its instalments are a request of their own,
// which the write path sends after it (or queues behind it).
TEST_F(FraisSources, CreatingAScheduleSendsItAloneAndTheInstalmentsAreARequestOfTheirOwn) {
    // The reply differs from the request in id and class, so srv_g can only come from the
    // service's answer. The generation route is set to fail from the start, yet creating the
    // schedule must succeed without calling it.
    server.on("POST", "/frais/grilles", Reply::json(201, grilleJson(grille("srv_g", "classe_du_service"))));
    server.on("POST", "/frais/echeanciers/generer", Reply::json(500, {{"message", "panne"}}));
    const GrilleTarifaireDto recue =
        run(remote->creerGrille(GrilleTarifaireEntityMapper::toDto(grille("g1", "c1"))));
    EXPECT_EQ(recue.id, "srv_g");
    EXPECT_EQ(server.count("POST", "/frais/echeanciers/generer"), 0);
    // The 500 surfaces as an HttpError, but the server has still recorded the request, whose body
    // is checked next.
    EXPECT_THROW(run(remote->genererEcheances({{"classeId", "c1"}})), http::HttpError);
    EXPECT_EQ(server.requestsTo("POST", "/frais/echeanciers/generer").at(0).json(), Json({{"classeId", "c1"}}));
}

// Left as it is, the slash in g/1 would split the id into two path segments. Replies are
// registered by prefix, so the counts on the %2F paths are what checks the encoding.
TEST_F(FraisSources, IdsInPathsAreEncoded) {
    server.onPrefix("PUT", "/frais/grilles/", Reply::json(grilleJson(grille("g/1", "c1"))));
    server.on("POST", "/frais/echeanciers/generer", Reply::empty(204));
    server.onPrefix("GET", "/eleves/", Reply::json({{"id", "e/1"}, {"classeId", "c1"}}));
    run(remote->modifierGrille(GrilleTarifaireEntityMapper::toDto(grille("g/1", "c1"))));
    EXPECT_EQ(server.count("PUT", "/frais/grilles/g%2F1"), 1);
    EXPECT_EQ(run(remote->classeIdEleve(QStringLiteral("e/1"))),
              std::optional<QString>(QStringLiteral("c1")));
    EXPECT_EQ(server.count("GET", "/eleves/e%2F1"), 1);
}

TEST_F(FraisSources, AStudentWithoutClassGivesNothing) {
    // The class can be absent from the answer or present as null; each queued reply covers one
    // form, and both must give nullopt rather than an error.
    server.once("GET", "/eleves/e1", Reply::json({{"id", "e1"}}));
    server.once("GET", "/eleves/e1", Reply::json({{"id", "e1"}, {"classeId", nullptr}}));
    EXPECT_EQ(run(remote->classeIdEleve(QStringLiteral("e1"))), std::nullopt);
    EXPECT_EQ(run(remote->classeIdEleve(QStringLiteral("e1"))), std::nullopt);
}

TEST_F(FraisSources, APaymentCarriesItsNineteenKeysAndTheQueriesTheirOrder) {
    const Paiement p = paiement("p1", "PROV-1");
    server.on("POST", "/frais/paiements",
              Reply::json(201, paiementJson(p.copyWith(std::nullopt, QStringLiteral("R-1")))));
    server.on("GET", "/frais/grilles/par-classe", Reply::json(grilleJson(grille("g1", "c1"))));
    server.on("GET", "/frais/paiements", Reply::json(Json::array()));
    server.on("GET", "/frais/bourses-remises", Reply::json(Json::array()));
    EXPECT_EQ(run(remote->creerPaiement(PaiementEntityMapper::toDto(p))).numeroRecu, "R-1");
    const Json envoye = server.requestsTo("POST", "/frais/paiements").at(0).json();
    // Comparing with paiementJson alone would miss a key dropped from both the payload and the
    // fixture, so the count is checked as well.
    EXPECT_EQ(envoye.size(), 19u);
    EXPECT_EQ(envoye, paiementJson(p));

    // These three calls take the year as first argument, but their queries put it last.
    run(remote->obtenirGrillePourClasse(QStringLiteral("2025-2026"), QStringLiteral("c1")));
    run(remote->rechercherPaiements(QStringLiteral("2025-2026"), QStringLiteral("e1")));
    run(remote->listerBoursesRemises(QStringLiteral("2025-2026"), QStringLiteral("e1")));
    EXPECT_EQ(server.requestsTo("GET", "/frais/grilles/par-classe").at(0).query,
              "classeId=c1&anneeAcademique=2025-2026");
    EXPECT_EQ(server.requestsTo("GET", "/frais/paiements").at(0).query,
              "eleveId=e1&anneeAcademique=2025-2026");
    EXPECT_EQ(server.requestsTo("GET", "/frais/bourses-remises").at(0).query,
              "eleveId=e1&anneeAcademique=2025-2026");
}

TEST_F(FraisSources, AListAnsweredAsAnObjectIsAReadingError) {
    server.on("GET", "/frais/grilles", Reply::json({{"items", Json::array()}}));
    server.on("GET", "/frais/paiements", Reply::json({{"items", Json::array()}}));
    // An object must not pass for an empty list, which would make a malformed answer look like a
    // service with no data.
    EXPECT_THROW(run(remote->listerGrilles(std::nullopt)), json::JsonShapeError);
    EXPECT_THROW(run(remote->rechercherPaiements(QStringLiteral("2025-2026"), QStringLiteral("e1"))),
                 json::JsonShapeError);
}

TEST_F(FraisSources, CachingAScheduleReplacesAllItsLines) {
    run(local->cacherGrille(grille("g1", "c1", 3)));
    EXPECT_EQ(scalar("SELECT count(*) FROM grilles_lignes WHERE grille_id = 'g1'"), "3");
    // Saving no lines is the telling case: with nothing new to write over the three old rows, they
    // must be deleted. The schedule itself stays and is read back empty.
    run(local->cacherGrille(grille("g1", "c1", 0)));
    EXPECT_EQ(scalar("SELECT count(*) FROM grilles_lignes WHERE grille_id = 'g1'"), "0");
    const auto grilles = run(local->listerGrilles(QStringLiteral("2025-2026")));
    ASSERT_EQ(grilles.size(), 1u);
    EXPECT_TRUE(grilles[0].lignes.empty());
}

TEST_F(FraisSources, SchedulesComeWithTheirLinesInOrderByClass) {
    // c2 is saved before c1, and g3 belongs to another year, so the result shows both the sort by
    // class and the filter on the year.
    run(local->cacherGrilles(
        {grille("g2", "c2", 3), grille("g1", "c1", 2), grille("g3", "c3", 1, "2024-2025")}));
    const auto grilles = run(local->listerGrilles(QStringLiteral("2025-2026")));
    ASSERT_EQ(grilles.size(), 2u);
    EXPECT_EQ(grilles[0].id, "g1");
    EXPECT_EQ(grilles[1].lignes, grille("g2", "c2", 3).lignes);
}

TEST_F(FraisSources, CachingAPaymentAgainWithFewerAllocationsKeepsOnlyTheNewOnes) {
    Paiement p = paiement("p1", "PROV-1", 30000);
    p.allocations = {
        {QStringLiteral("l1"), 10000}, {QStringLiteral("l2"), 10000}, {QStringLiteral("l3"), 10000}};
    run(local->cacherPaiement(p));
    // l9 matches none of the earlier ids, so overwriting rows by key alone would leave four
    // allocations instead of one.
    p.allocations = {{QStringLiteral("l9"), 30000}};
    run(local->cacherPaiement(p));
    // The student comes first and the year second here, the reverse of the remote calls; both are
    // strings, so the compiler would not catch a swap.
    const auto paiements =
        run(local->obtenirPaiementsEleve(QStringLiteral("e1"), QStringLiteral("2025-2026")));
    ASSERT_EQ(paiements.size(), 1u);
    EXPECT_EQ(paiements[0].allocations, p.allocations);
    EXPECT_EQ(scalar("SELECT count(*) FROM imputations_paiements"), "1");
}

} // namespace
