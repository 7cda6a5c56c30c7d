// The dashboard's figures against the demonstration service: worked out from the demo fees as
// the payment statistics and the accounting situation work them out, following the
// enrolments, and given to each role as far as it may see them; with the service stopped, the
// module entries still lead to what the store keeps.

#include "demo_app_fixture.h"
#include "demo_fixture.h"

#include "core/utils/currency_formatter.h"
#include "core/widgets/bloc_erreur.h"
#include "core/widgets/eleve_card.h"
#include "core/widgets/kpi_card.h"
#include "demo-service/demo_school.h"
#include "features/dashboard/data/datasources/dashboard_remote_data_source.h"
#include "features/dashboard/data/models/dashboard_snapshot.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "features/dashboard/presentation/widgets/kpi_grid.h"
#include "features/dashboard/presentation/widgets/module_chip.h"
#include "features/eleves/presentation/pages/eleves_list_page.h"
#include "features/frais/statistiques/data/statistiques_paiements_data.h"
#include "framework/json/json_reading.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <set>

using namespace korvane;
using namespace korvane::test;

namespace {

// Checks the dashboard figures along two paths. The first asks the demonstration service for the
// snapshot and for the same amounts from the payment statistics and the accounting situation, then
// compares them. It reads the snapshot as a typed model where values matter and as raw JSON where
// the presence of a key matters. The second runs the application itself, signs a user in and reads
// what the page shows. The tests wait for a tile or an error block to appear before they read
// anything from the page.
const QString etab = demo::DemoSchool::etablissementId;

class DemoDashboard : public DemoFixture {
protected:
    DashboardSnapshot snapshot(const QString& annee) { return run(source.obtenirSnapshot(annee, etab)); }
    Json lire(const QString& chemin, const QString& annee) {
        http::RequestParams params;
        params.query = {{QStringLiteral("anneeAcademique"), annee}};
        return run(client().get(chemin, std::move(params))).data;
    }
    // Reads the raw answer instead of DashboardSnapshot: figures left out by the service show as
    // zero on the page, so only the keys tell a withheld figure from a real zero. Each call signs
    // in again, which replaces the account used by the call before.
    std::set<std::string> cles(const char* email) {
        signIn(email);
        http::RequestParams params;
        params.query = {{QStringLiteral("anneeAcademique"), anneeCourante()}};
        const Json figures = run(client().get("/dashboard/snapshot", std::move(params))).data;
        std::set<std::string> out;
        for (const auto& item : figures.items())
            out.insert(item.key());
        return out;
    }

    // The deleter does nothing because the fixture keeps ownership of the client; a plain
    // shared_ptr would delete it a second time. The source belongs to the derived class, so it
    // goes before the client does.
    DashboardRemoteDataSourceImpl source{std::shared_ptr<ApiClient>(api.get(), [](ApiClient*) {})};
};

TEST_F(DemoDashboard, TheFiguresAreTheStatisticsAndTheAccountingSituationOfBothYears) {
    signIn("directeur@korvane.test");
    for (const QString& annee : {anneeCourante(), anneePrecedente()}) {
        SCOPED_TRACE(annee.toStdString());
        const DashboardSnapshot tableau = snapshot(annee);
        const auto stats = statistiques::StatistiquesPaiements::fromJson(lire("/frais/statistiques", annee));
        // A sum still due above zero keeps the comparisons below from passing merely because both
        // sides are empty.
        EXPECT_GT(stats.reste, 0);
        // The snapshot gives a fraction and the statistics a percentage: 0.625 on one side must
        // match 62.5 on the other. The tolerance only absorbs the rounding of the multiplication.
        EXPECT_NEAR(tableau.tauxRecouvrement * 100.0, stats.tauxRecouvrement, 1e-9);
        // The page formats fractions, so the statistics' percentage is divided by 100 first; both
        // must read the same once rounded for display.
        EXPECT_EQ(DashboardPage::formaterPourcentage(tableau.tauxRecouvrement),
                  DashboardPage::formaterPourcentage(stats.tauxRecouvrement / 100.0));
        // The snapshot holds amounts as floating point and the statistics as whole numbers, hence
        // the conversion before an exact comparison.
        EXPECT_EQ(qint64(tableau.recettesMois), stats.encaisseMois);
        EXPECT_EQ(qint64(tableau.resteARecouvrer), stats.reste);

        // The accounting totals are a third source for the same money: their balance must equal
        // what remains due, and their paid amount what was collected.
        const Json situation = lire("/frais/situation-comptable", annee)["totaux"];
        EXPECT_EQ(situation["solde"].get<qint64>(), stats.reste);
        EXPECT_EQ(situation["dejaPaye"].get<qint64>(), stats.encaisse);
    }
    // Payments of the month exist only in the year under way.
    EXPECT_GT(snapshot(anneeCourante()).recettesMois, 0.0);
    EXPECT_EQ(snapshot(anneePrecedente()).recettesMois, 0.0);
}

TEST_F(DemoDashboard, AnEnrolmentRaisesTheEnrolledStudentsByOne) {
    signIn("directeur@korvane.test");
    struct Cas {
        const char* id;
        std::optional<const char*> classeId;
    };
    // One student is enrolled with a class and one without, since the count must not depend on a
    // class being given.
    for (const Cas& cas :
         {Cas{"eleve_nouveau_classe", "cls_lp_6a"}, Cas{"eleve_nouveau_seul", std::nullopt}}) {
        SCOPED_TRACE(cas.id);
        // Read again at each turn because the first student stays enrolled: starting from n, the
        // first case expects n + 1 and the second n + 2.
        const qint64 avant = snapshot(anneeCourante()).elevesInscrits;
        Json eleve{
            {"id", cas.id},          {"nom", "Zodi"},
            {"prenoms", "Balkissa"}, {"dateNaissance", "2014-03-12T00:00:00.000"},
            {"sexe", "F"},           {"etablissementId", etab.toStdString()},
            {"statut", "inscrit"},   {"dateInscription", json::writeDateTime(clock.nowUtc()).toStdString()}};
        // Without a class the key is left out of the body altogether, not sent as null.
        if (cas.classeId)
            eleve["classeId"] = *cas.classeId;
        // Stops here if the service did not create the student, as the count that follows would
        // then say nothing.
        ASSERT_EQ(run(client().post("/eleves", eleve)).statusCode, 201);
        EXPECT_EQ(snapshot(anneeCourante()).elevesInscrits, avant + 1);
    }
}

TEST_F(DemoDashboard, EachRoleGetsOnlyTheFiguresItMaySee) {
    const std::set<std::string> tout{"elevesInscrits", "tauxRecouvrement", "tauxPresence",
                                     "alertesNonLues", "recettesMois",     "resteARecouvrer"};
    const std::set<std::string> sansFinances{"elevesInscrits", "tauxPresence", "alertesNonLues"};
    // The sets are compared for equality, so a figure too many fails as surely as a missing one.
    const std::pair<const char*, std::set<std::string>> cas[] = {
        {"admin@korvane.test", tout},
        {"directeur@korvane.test", tout},
        {"comptable@korvane.test", tout},
        {"caissier@korvane.test", tout},
        {"censeur@korvane.test", sansFinances},
        {"enseignant@korvane.test", sansFinances},
        {"parent@korvane.test", {"alertesNonLues"}},
    };
    for (const auto& [email, attendues] : cas) {
        SCOPED_TRACE(email);
        EXPECT_EQ(cles(email), attendues);
    }
}

class ClientDashboard : public DemoAppFixture {};

TEST_F(ClientDashboard, TheParentsDashboardShowsNoSchoolTakings) {
    demarrer(QStringLiteral("parent@korvane.test"));
    auto* page = qobject_cast<DashboardPage*>(app()->routerView()->currentPage());
    ASSERT_TRUE(page);
    // A tile is empty until the figures arrive; waiting for the one figure a parent does receive
    // makes the zeros checked below those of a loaded page.
    ASSERT_TRUE(spinUntil([&] { return !page->tuiles()[3]->valeur().isEmpty(); }, 15000));
    EXPECT_EQ(page->tuiles()[3]->valeur(), "3"); // the parent's own unread announcements
    // The service sends a parent no count, rate or amount, and the page shows each of them as a
    // formatted zero.
    EXPECT_EQ(page->tuiles()[0]->valeur(), DashboardPage::formaterEntier(0));
    EXPECT_EQ(page->tuiles()[1]->valeur(), DashboardPage::formaterPourcentage(0.0));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("recettesMois"))->text(),
              CurrencyFormatter::format(0.0));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("resteARecouvrer"))->text(),
              CurrencyFormatter::format(0.0));
}

TEST_F(ClientDashboard, WithTheServiceStoppedTheModulesStillLeadToTheStoredStudents) {
    demarrer(QStringLiteral("directeur@korvane.test"));
    // The page is looked up at every call because navigation changes it. The cast gives null while
    // another page is shown, which lets the waits below use it as a condition.
    const auto tableau = [&] { return qobject_cast<DashboardPage*>(app()->routerView()->currentPage()); };
    const auto eleves = [&] { return qobject_cast<ElevesListPage*>(app()->routerView()->currentPage()); };
    // Needs the dashboard to be the current page, since it clicks its first module. Returns false
    // when the list does not appear in time.
    const auto ouvrirEleves = [&] {
        QTest::mouseClick(tableau()->modules()[0], Qt::LeftButton);
        return spinUntil([&] { return eleves() && eleves()->etatCorps() == "liste"; }, 15000);
    };
    ASSERT_TRUE(tableau());
    ASSERT_TRUE(spinUntil([&] { return !tableau()->tuiles()[0]->valeur().isEmpty(); }, 15000));

    // Read once online: the store keeps the register.
    ASSERT_TRUE(ouvrirEleves());
    const int enLigne = eleves()->modele()->rowCount();
    ASSERT_GT(enLigne, 0);
    // Count and first id are both kept, so that the later comparison covers the order as well as
    // the size.
    const QString premier = eleves()->modele()->eleve(0).id;

    app()->router()->go(QStringLiteral("/dashboard"));
    ASSERT_TRUE(spinUntil([&] { return tableau() != nullptr; }));
    service.stop();
    // The tiles are already filled from the first reading; only a new request can meet the stopped
    // service.
    tableau()->rafraichir();
    ASSERT_TRUE(spinUntil([&] { return tableau()->blocErreur()->isVisible(); }, 15000));
    EXPECT_EQ(tableau()->blocErreur()->message(), "NetworkException: Impossible de joindre le serveur.");
    // The error takes the place of the grid, so figures read earlier are not left on view beside
    // it.
    EXPECT_FALSE(tableau()->grille()->isVisible());

    ASSERT_TRUE(ouvrirEleves());
    // Read again with the service gone: what comes is the store's.
    QTest::mouseClick(eleves()->boutonRafraichir(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return eleves()->etatCorps() == "liste"; }, 15000));
    EXPECT_EQ(eleves()->modele()->rowCount(), enLigne);
    EXPECT_EQ(eleves()->modele()->eleve(0).id, premier);
}

} // namespace
