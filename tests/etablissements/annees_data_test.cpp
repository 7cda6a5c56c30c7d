#include "etablissements_fixture.h"
#include "features/annees_academiques/data/annees_academiques_data.h"

using namespace korvane;
using namespace korvane::test;

namespace {

class AnneesData : public EtablissementsFixture {
protected:
    std::shared_ptr<AnneesAcademiquesDataSource> source() {
        return scope->read(anneesAcademiquesDataSourceProvider);
    }
};

// Local midnight is a demanding input: converting it to UTC before formatting would turn 1
// September into 31 August east of Greenwich.
QDateTime jour(int a, int m, int j) {
    return QDate(a, m, j).startOfDay();
}

} // namespace

TEST_F(AnneesData, BodiesCarryDaysAndTheEstablishmentOnlyWhenGiven) {
    server.on("POST", "/annees-academiques", Reply::json(201, anneeJson("a1", "2025-2026")));
    server.onPrefix("PUT", "/annees-academiques/", Reply::json(anneeJson("a1", "2025-2026")));
    server.onPrefix("DELETE", "/annees-academiques/", Reply::empty(204));

    const auto cree = run(source()->creer("2025-2026", jour(2025, 9, 1), jour(2026, 7, 31), std::nullopt));
    EXPECT_EQ(cree.id, "a1");
    // A UTC date-time late in the day keeps its own day.
    run(source()->creer("2025-2026", QDateTime(QDate(2025, 9, 1), QTime(23, 30), Qt::UTC), jour(2026, 7, 31),
                        QStringLiteral("etab_b")));
    // The slash must reach the server as %2F, or the id would split into two path segments. The
    // absent dates must be left out of the body, not sent as null.
    run(source()->modifier("a/1", "2026-2027", std::nullopt, std::nullopt));
    run(source()->modifier("a1", "2026-2027", jour(2026, 9, 1), jour(2027, 7, 31)));
    run(source()->supprimer("a/1"));

    const auto requetes = server.requests();
    ASSERT_EQ(requetes.size(), 5u);
    // Comparing the serialized text checks the order of the keys as well as their values.
    EXPECT_EQ(requetes[0].json().dump(),
              R"({"libelle":"2025-2026","dateDebut":"2025-09-01","dateFin":"2026-07-31"})");
    EXPECT_EQ(requetes[1].json().dump(),
              R"({"libelle":"2025-2026","dateDebut":"2025-09-01","dateFin":"2026-07-31",)"
              R"("etablissementId":"etab_b"})");
    EXPECT_EQ(requetes[2].path, "/annees-academiques/a%2F1");
    EXPECT_EQ(requetes[2].json().dump(), R"({"libelle":"2026-2027"})");
    EXPECT_EQ(requetes[3].json().dump(),
              R"({"libelle":"2026-2027","dateDebut":"2026-09-01","dateFin":"2027-07-31"})");
    EXPECT_EQ(requetes[4].method, "DELETE");
    EXPECT_EQ(requetes[4].path, "/annees-academiques/a%2F1");
}

TEST_F(AnneesData, TheListProviderReportsFailuresWithThePartsTexts) {
    Json sansEtablissement = anneeJson("a2", "2024-2025");
    // One entry without its establishment fails the whole list, although the other entry is well
    // formed.
    sansEtablissement.erase("etablissementId");
    server.once("GET", "/annees-academiques",
                Reply::json(Json::array({anneeJson("a1", "2025-2026"), sansEtablissement})));
    auto v = lireAJour(anneesAcademiquesListeProvider);
    ASSERT_TRUE(v.isData());
    ASSERT_TRUE(v.value().isFailure());
    EXPECT_TRUE(v.value().failure()->is<UnknownFailure>());

    server.once("GET", "/annees-academiques", Reply::json(500, {{"message", "Panne"}}));
    v = lireAJour(anneesAcademiquesListeProvider);
    ASSERT_TRUE(v.value().isFailure());
    EXPECT_TRUE(v.value().failure()->is<ServerFailure>());
    // The service's own "Panne" is replaced by a fixed text.
    EXPECT_EQ(v.value().failure()->message(), "Erreur reseau");

    // A 200 without a body counts as an empty list.
    server.once("GET", "/annees-academiques", Reply::empty(200));
    v = lireAJour(anneesAcademiquesListeProvider);
    ASSERT_FALSE(v.value().isFailure());
    EXPECT_TRUE(v.value().value().empty());
}
