/*
 * Checks how fee lines and schedules pass to and from JSON, then how server replies become what
 * the pages read. The first two tests work on JSON alone. The other two set a reply on the test
 * server, read it through a provider or the data source, then set another reply on the same route
 * and read again. Errors surface in two ways: the schedule list delivers them as a failure inside
 * a data state, while the provider of an establishment's classes goes into its error state.
 */
#include "grilles_online_fixture.h"

#include "framework/json/json_error.h"

using namespace korvane;
using namespace korvane::test;
using namespace korvane::grilles_online;

namespace {

class GrillesData : public GrillesFixture {};

} // namespace

TEST_F(GrillesData, LinesReadTheirDefaultsAndWriteTheDayAlone) {
    // The amount is cut, not rounded: 75000.9 gives 75000. The missing keys make the line
    // compulsory, with order 0 and no date.
    const LigneFrais nue = LigneFrais::fromJson(ligneJson("l1", "scolarite", "Tranche", 75000.9));
    EXPECT_EQ(nue.montant, 75000);
    EXPECT_TRUE(nue.obligatoire);
    EXPECT_EQ(nue.ordre, 0);
    EXPECT_FALSE(nue.dateEcheance);
    // An explicit null is read like a missing key.
    const LigneFrais nulle = LigneFrais::fromJson(ligneJson(
        "l2", "cantine", "Cantine", 25000, {{"obligatoire", nullptr}, {"ordre", nullptr}, {"dateEcheance", nullptr}}));
    EXPECT_TRUE(nulle.obligatoire);
    EXPECT_EQ(nulle.ordre, 0);
    EXPECT_FALSE(nulle.dateEcheance);
    // The order is cut as well (2.7 gives 2), and the date stays in UTC, so the day does not shift
    // with the local time zone.
    const LigneFrais datee = LigneFrais::fromJson(
        ligneJson("l3", "scolarite", "T1", 1, {{"dateEcheance", "2025-10-15T00:00:00.000Z"}, {"ordre", 2.7}}));
    EXPECT_EQ(datee.dateEcheance, QDateTime(QDate(2025, 10, 15), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(datee.ordre, 2);

    LigneFrais l;
    l.id = "ln_1_0";
    l.type = "scolarite";
    l.libelle = "Tranche 1";
    l.montant = 50000;
    // The time is there to be lost: only 2026-03-05 is written below. The text is compared whole,
    // so the order of the keys counts too.
    l.dateEcheance = QDateTime(QDate(2026, 3, 5), QTime(14, 30));
    l.obligatoire = false;
    l.ordre = 3;
    EXPECT_EQ(l.toJson().dump(), R"({"id":"ln_1_0","type":"scolarite","libelle":"Tranche 1","montant":50000,)"
                                 R"("dateEcheance":"2026-03-05","obligatoire":false,"ordre":3})");
    l.dateEcheance.reset();
    EXPECT_TRUE(l.toJson()["dateEcheance"].is_null());

    // Three ways to be malformed: a date written day first, an amount given as text, and a line
    // without its label. Each must throw rather than fall back on a default.
    for (Json faute : {ligneJson("l4", "scolarite", "T", 1, {{"dateEcheance", "15/10/2025"}}),
                       ligneJson("l4", "scolarite", "T", "mille"), Json{{"id", "l4"}, {"type", "x"}, {"montant", 1}}})
        EXPECT_THROW(LigneFrais::fromJson(faute), json::JsonShapeError) << faute.dump();
}

TEST_F(GrillesData, TheTotalCountsOptionalLinesToo) {
    const GrilleTarifaire g = GrilleTarifaire::fromJson(grilleJson(
        "g1", "c1", "etab-1",
        {ligneJson("l1", "inscription", "Inscription", 10000),
         ligneJson("l2", "cantine", "Cantine", 25000, {{"obligatoire", false}})}));
    // 10000 + 25000: the optional line is included.
    EXPECT_EQ(g.total(), 35000);
    Json sansLignes = grilleJson("g2", "c1", "etab-1", nullptr);
    // A schedule without this key is read as inactive, and null lines give an empty list.
    sansLignes.erase("actif");
    const GrilleTarifaire vide = GrilleTarifaire::fromJson(sansLignes);
    EXPECT_EQ(vide.total(), 0);
    EXPECT_TRUE(vide.lignes.empty());
    EXPECT_FALSE(vide.actif);
    // Absurd amounts give a bounded total.
    const GrilleTarifaire enorme = GrilleTarifaire::fromJson(grilleJson(
        "g3", "c1", "etab-1",
        {ligneJson("l1", "autre", "A", std::numeric_limits<qint64>::max()), ligneJson("l2", "autre", "B", 5)}));
    // Adding 5 to the largest qint64 would overflow, which is undefined for signed integers; the
    // sum stops at the maximum instead.
    EXPECT_EQ(enorme.total(), std::numeric_limits<qint64>::max());
}

TEST_F(GrillesData, TheListIsAResultOfItsFailures) {
    server.on("GET", "/frais/grilles",
              Reply::json(Json::array({grilleJson("g1", "c1", "etab-1", {ligneJson("l1", "scolarite", "T", 1000)})})));
    auto liste = lireAJour(grillesListeProvider);
    ASSERT_TRUE(liste.isData() && liste.value().isSuccess());
    ASSERT_EQ(liste.value().value().size(), 1u);
    EXPECT_EQ(liste.value().value()[0].lignes[0].montant, 1000);
    EXPECT_TRUE(server.requestsTo("GET", "/frais/grilles").back().query.isEmpty());

    server.on("GET", "/frais/grilles", Reply::json(500, {{"message", "Panne"}}));
    liste = lireAJour(grillesListeProvider);
    // The state is data even though the request failed: a reader has to look inside the result to
    // see the failure.
    ASSERT_TRUE(liste.isData() && liste.value().isFailure());
    EXPECT_TRUE(liste.value().failure()->is<ServerFailure>());
    EXPECT_EQ(liste.value().failure()->code(), "SERVER_ERROR");
    // The message is a fixed one; the server's own "Panne" is not passed on.
    EXPECT_EQ(liste.value().failure()->message(), "Erreur reseau");

    server.on("GET", "/frais/grilles",
              Reply::json(Json::array({grilleJson(
                  "g1", "c1", "etab-1", {ligneJson("l1", "scolarite", "T", 1000, {{"dateEcheance", "bientôt"}})})})));
    liste = lireAJour(grillesListeProvider);
    // One unreadable date in one line fails the whole list, and the message names the field at
    // fault.
    ASSERT_TRUE(liste.isData() && liste.value().isFailure());
    EXPECT_TRUE(liste.value().failure()->is<UnknownFailure>());
    EXPECT_EQ(liste.value().failure()->code(), "UNKNOWN");
    EXPECT_TRUE(liste.value().failure()->message().contains("dateEcheance"));

    // A success reply without a body counts as an empty list, not as an error.
    server.on("GET", "/frais/grilles", Reply::empty(200));
    liste = lireAJour(grillesListeProvider);
    ASSERT_TRUE(liste.isData() && liste.value().isSuccess());
    EXPECT_TRUE(liste.value().value().empty());
}

TEST_F(GrillesData, ClassesOfAnEstablishmentAndTheirErrors) {
    server.on("GET", "/classes",
              Reply::json(Json::array({{{"id", "c1"}, {"nom", "6e A"}, {"anneeAcademique", "2025-2026"}}})));
    const auto classes = run(source().listerClasses("etab 1"));
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_EQ(classes[0], (ClasseLegere{"c1", "6e A", "2025-2026"}));
    // The space in the id must survive the trip through the URL, so the value is compared once
    // decoded.
    EXPECT_EQ(server.requestsTo("GET", "/classes").back().queryItems.queryItemValue("etablissementId", QUrl::FullyDecoded), "etab 1");

    server.on("GET", "/classes", Reply::json(500, Json::object()));
    const auto membre = classesParEtablissementProvider("etab-1");
    // The subscription is kept until the end of the test, so that the provider has a listener
    // while its loading is awaited.
    auto sub = scope->listen(membre, [](const auto&) {});
    EXPECT_TRUE(spinUntil([&] { return !scope->read(membre).isLoading(); }));
    EXPECT_TRUE(scope->read(membre).hasError());
}
