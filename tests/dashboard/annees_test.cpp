#include "features/annees_academiques/data/annees_academiques_data.h"
#include "support/dashboard_fixture.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

using Liste = Result<std::vector<AnneeAcademique>>;

// The two dates differ in form on purpose: a bare date is expected back as local midnight, the one
// ending in Z as midnight UTC.
Json annee(const char* id, const char* libelle) {
    return {{"id", id},
            {"etablissementId", "etab-1"},
            {"libelle", libelle},
            {"dateDebut", "2025-09-01"},
            {"dateFin", "2026-07-31T00:00:00.000Z"}};
}

class Annees : public ScopeFixture {
protected:
    Liste lire() {
        // Drops the result kept from an earlier call, so that a second call in the same test sends
        // a new request.
        scope->invalidate(anneesAcademiquesListeProvider);
        scope->read(anneesAcademiquesListeProvider);
        EXPECT_TRUE(spinUntil([&] { return !scope->read(anneesAcademiquesListeProvider).isLoading(); }));
        const auto v = scope->read(anneesAcademiquesListeProvider);
        // Holds for failures too, since they travel as data inside the Result. EXPECT is used
        // because ASSERT needs a function returning void.
        EXPECT_TRUE(v.isData()) << v.errorMessage().toStdString();
        return v.value();
    }
};

} // namespace

TEST_F(Annees, TheListKeepsTheAnswersOrder) {
    server.on("GET", "/annees-academiques",
              Reply::json(Json::array({annee("a2", "2025-2026"), annee("a1", "2024-2025")})));
    const auto liste = lire();
    ASSERT_FALSE(liste.isFailure());
    ASSERT_EQ(liste.value().size(), 2u);
    EXPECT_EQ(liste.value()[0].libelle, "2025-2026");
    EXPECT_EQ(liste.value()[1].id, "a1");
    EXPECT_EQ(liste.value()[0].dateDebut, QDate(2025, 9, 1).startOfDay());
    EXPECT_EQ(liste.value()[0].dateFin, QDateTime(QDate(2026, 7, 31), QTime(0, 0), Qt::UTC));
    EXPECT_TRUE(server.requests().front().query.isEmpty());
}

TEST_F(Annees, FailuresBecomeServerOrUnknownFailures) {
    Json sansEtablissement = annee("a1", "2024-2025");
    sansEtablissement.erase("etablissementId");
    Json dateInvalide = annee("a1", "2024-2025");
    dateInvalide["dateDebut"] = "1er septembre";
    struct Cas {
        const char* nom;
        Reply reponse;
        const char* code; // nullptr: an empty success
        QString message;
    };
    // An empty body counts as an empty list, while an empty object is refused for not being an
    // array. A status of 500 and a dropped connection give the same code and text; the server's
    // own "panne" is not shown.
    const Cas cas[] = {
        {"empty body", Reply::empty(200), nullptr, {}},
        {"500", Reply::json(500, {{"message", "panne"}}), "SERVER_ERROR", "Erreur reseau"},
        {"no answer", Reply::dropConnection(), "SERVER_ERROR", "Erreur reseau"},
        {"without etablissementId", Reply::json(Json::array({sansEtablissement})), "UNKNOWN",
         "etablissementId"},
        {"a date that is not ISO", Reply::json(Json::array({dateInvalide})), "UNKNOWN", "dateDebut"},
        {"an object", Reply::json(Json::object()), "UNKNOWN", "array"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        server.clearRules();
        server.once("GET", "/annees-academiques", c.reponse);
        const auto liste = lire();
        if (!c.code) {
            ASSERT_FALSE(liste.isFailure());
            EXPECT_TRUE(liste.value().empty());
            continue;
        }
        ASSERT_TRUE(liste.isFailure());
        EXPECT_EQ(liste.failure()->code(), c.code);
        // The server text is fixed and compared whole. For UNKNOWN only the field name or expected
        // type has to appear in the message.
        if (QString(c.code) == "SERVER_ERROR") {
            EXPECT_EQ(liste.failure()->message(), c.message);
        } else {
            EXPECT_TRUE(liste.failure()->message().contains(c.message))
                << liste.failure()->message().toStdString();
        }
    }
}
