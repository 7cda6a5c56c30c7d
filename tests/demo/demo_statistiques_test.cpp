// The payment statistics against the demonstration service: the figures worked out from the demo
// fees, their access rules, and the page reached from the dashboard's recovery tile.

#include "demo_app_fixture.h"
#include "demo_fixture.h"

#include "core/routing/app_routes.h"
#include "core/widgets/kpi_card.h"
#include "demo-service/demo_frais.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "features/frais/compte/presentation/pages/compte_eleve_page.h"
#include "features/frais/statistiques/presentation/pages/statistiques_paiements_page.h"
#include "features/frais/statistiques/presentation/widgets/selecteur_annee.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// Checks the payment statistics of a school year from two sides. The first tests read the
// service's JSON and check that its figures agree with one another, with a student's account and
// with the rights of whoever is signed in; amounts are read as 64-bit integers, and a missing key
// throws instead of passing for zero. The last test opens the page from the dashboard, changes the
// year and comes back, then opens a student's account. There, the content arrives after the click,
// so the test waits for the loaded state before it reads any label.
qint64 n(const Json& j, const char* key) {
    return j.at(key).get<qint64>();
}

class DemoStatistiques : public DemoFixture {
protected:
    // No establishment is sent, so the answer covers the signed-in account's own school: two heads
    // asking for the same year can get different figures.
    Json statistiques(const QString& annee) {
        http::RequestParams params;
        params.query = {{QStringLiteral("anneeAcademique"), annee}};
        return run(client().get(QStringLiteral("/frais/statistiques"), std::move(params))).data;
    }
};

} // namespace

TEST_F(DemoStatistiques, TheFiguresOfAYearAddUpAndMatchTheStudentsAccounts) {
    signIn("comptable@korvane.test");
    const Json s = statistiques(anneeCourante());
    EXPECT_EQ(s["anneeAcademique"], anneeCourante().toStdString());
    const Json& g = s["global"];
    EXPECT_GT(n(g, "net"), 0);
    // With 1000 gross and 100 of reductions the net is 900; if 600 has been collected, 300 remains
    // and the recovery rate checked below is 66.7 %.
    EXPECT_EQ(n(g, "brut") - n(g, "reductions"), n(g, "net"));
    EXPECT_EQ(n(g, "encaisse") + n(g, "reste"), n(g, "net"));
    EXPECT_GT(n(g, "reductions"), 0); // the demo aids of the year
    EXPECT_GT(n(g, "enAttenteValidation"), 0);
    // The margin leaves room for a rate rounded to one decimal: 66.667 given as 66.7 is about
    // 0.033 away.
    EXPECT_NEAR(g["tauxRecouvrement"].get<double>(), 100.0 * double(n(g, "encaisse")) / double(n(g, "net")),
                0.05);

    const qint64 total = n(s["eleves"], "total");
    qint64 parStatut = 0, parClasse = 0, modes = 0, nombre = 0;
    for (const auto& [code, v] : s["eleves"]["parStatut"].items())
        parStatut += n(v, "nombre");
    // The statuses must split the students without overlap or omission, or their counts would not
    // add up to the total.
    EXPECT_EQ(parStatut, total);
    // Thirteen classes with a schedule this year; the students of the fourteenth have none.
    EXPECT_EQ(s["parClasse"].size(), 13u);
    for (const Json& c : s["parClasse"])
        parClasse += n(c, "eleves");
    const qint64 sansEcheancier = n(s["eleves"]["parStatut"]["sans_echeancier"], "nombre");
    EXPECT_GT(sansEcheancier, 0);
    // The class rows leave out the students who have no schedule, so these are added back: 430 in
    // the classes and 30 without a schedule must make 460.
    EXPECT_EQ(parClasse + sansEcheancier, total);
    for (const Json& m : s["parMode"]) {
        modes += n(m, "montant");
        nombre += n(m, "nombre");
    }
    // The amounts by payment mode may exceed the amount collected, so only a lower bound is
    // checked, whereas the number of payments must match exactly.
    EXPECT_GE(modes, n(g, "encaisse"));
    EXPECT_EQ(nombre, n(g, "nombrePaiements"));
    EXPECT_EQ(s["parTranche"].size(), 4u);

    // The largest balances first, each one the student's own account in arrears.
    const Json& retard = s["elevesEnRetard"];
    // Stops the test on an empty list, because its first entry is read below.
    ASSERT_FALSE(retard.empty());
    EXPECT_LE(retard.size(), 20u);
    // The list stops at twenty while the count covers all those in arrears: with 35 of them, 20
    // rows and a count of 35 pass.
    EXPECT_GE(n(s["eleves"]["parStatut"]["en_retard"], "nombre"), qint64(retard.size()));
    // Starts at 1 so that each row has one before it to compare with; equal balances may follow
    // each other.
    for (std::size_t i = 1; i < retard.size(); ++i)
        EXPECT_GE(n(retard[i - 1], "reste"), n(retard[i], "reste"));
    const QString premier = QString::fromStdString(retard[0]["eleveId"].get<std::string>());
    const Json compte = run(client().get(QStringLiteral("/frais/comptes/") + premier)).data;
    EXPECT_EQ(compte["statut"], "en_retard");
    EXPECT_EQ(compte["totaux"]["reste"], retard[0]["reste"]);
}

TEST_F(DemoStatistiques, AYearWithoutFeesIsEmptyAndOnlyTheOwnEstablishmentIsRead) {
    signIn("directeur@korvane.test");
    const Json vide = statistiques(QStringLiteral("2019-2020"));
    // Even the number of students is zero here, and no status is listed, unlike the current year,
    // where students without a schedule are counted under a status of their own.
    EXPECT_EQ(vide["eleves"]["total"], 0);
    EXPECT_EQ(vide["global"]["net"], 0);
    EXPECT_TRUE(vide["eleves"]["parStatut"].empty());
    EXPECT_TRUE(vide["parClasse"].empty());
    EXPECT_TRUE(vide["elevesEnRetard"].empty());

    http::RequestParams autre;
    autre.query = {{QStringLiteral("anneeAcademique"), anneeCourante()},
                   {QStringLiteral("etablissementId"), QStringLiteral("etab_lyceedufleuve")}};
    EXPECT_EQ(refusal(client().get(QStringLiteral("/frais/statistiques"), std::move(autre))).first, 403);
    // Each request has parameters of its own, since the call moves them away and the previous ones
    // cannot be used again.
    http::RequestParams malforme;
    malforme.query = {{QStringLiteral("anneeAcademique"), QStringLiteral("2025")}};
    EXPECT_EQ(refusal(client().get(QStringLiteral("/frais/statistiques"), std::move(malforme))).first, 422);

    // Another school's head reads that school's figures, never those of the demo school.
    signIn("direction@lyceedufleuve.test");
    EXPECT_EQ(statistiques(anneeCourante())["eleves"]["total"], 0);
    http::RequestParams palmiers;
    palmiers.query = {{QStringLiteral("anneeAcademique"), anneeCourante()},
                      {QStringLiteral("etablissementId"), QStringLiteral("etab_lespalmiers")}};
    EXPECT_EQ(refusal(client().get(QStringLiteral("/frais/statistiques"), std::move(palmiers))).first, 403);

    signIn("enseignant@korvane.test");
    EXPECT_EQ(refusal(client().get(QStringLiteral("/frais/statistiques"))).first, 403);
}

namespace {

class ClientStatistiques : public DemoAppFixture {
protected:
    // Looked up at each call, and null while another page is shown, so a test has to wait for the
    // page before it uses the result.
    StatistiquesPaiementsPage* page() const {
        return qobject_cast<StatistiquesPaiementsPage*>(app()->routerView()->currentPage());
    }
    // Searches inside the named container first, so that a label of the same name elsewhere on the
    // page is not taken. A missing container or label gives an empty text, but the statistics page
    // itself must be on view.
    QString texte(const char* conteneur, const char* nom) const {
        QWidget* c = page()->donnees()->findChild<QWidget*>(QString::fromLatin1(conteneur));
        auto* l = c ? c->findChild<QLabel*>(QString::fromLatin1(nom)) : nullptr;
        return l ? l->text() : QString();
    }
    // Suits the first opening only. After a change of year the page may still be in the "donnees"
    // state with the old figures, which is why the later waits compare the year too.
    bool attendreDonnees() {
        return spinUntil([&] { return page() && page()->etatContenu() == "donnees"; }, 15000);
    }
};

} // namespace

TEST_F(ClientStatistiques, TheRecoveryTileOpensTheYearsFiguresAndTheYearBefore) {
    demarrer(QStringLiteral("directeur@korvane.test"));
    auto* tableau = qobject_cast<DashboardPage*>(app()->routerView()->currentPage());
    ASSERT_TRUE(tableau);
    KpiCard* tuile = tableau->tuiles()[1];
    // Makes sure that index 1 is the recovery tile, so a change in the order of the tiles fails
    // here and not as a timeout on the wrong page.
    ASSERT_EQ(tuile->label(), "Recouvrement frais");
    QTest::mouseClick(tuile, Qt::LeftButton);
    ASSERT_TRUE(attendreDonnees());
    EXPECT_EQ(app()->router()->location(), AppRoutes::fraisStatistiques);
    const QString courante = demo::anneeAcademiqueDe(QDateTime::currentDateTimeUtc());
    EXPECT_EQ(page()->annee(), courante);
    EXPECT_EQ(page()->selecteur()->liste()->currentText(), courante);

    // The demo school's figures: its classes with a schedule, students without one, those in arrears.
    const QString taux = texte("recouvrement", "tauxRecouvrement");
    EXPECT_TRUE(taux.endsWith(" %")) << taux.toStdString();
    auto* classes = page()->donnees()->findChild<QWidget*>("parClasse");
    QStringList noms;
    // Each class row has one label of this name, so counting the labels counts the classes.
    for (auto* l : classes->findChildren<QLabel*>("titre"))
        noms << l->text();
    EXPECT_EQ(noms.size(), 13);
    EXPECT_TRUE(noms.contains("6e A") && noms.contains("Tle A")) << noms.join('|').toStdString();
    EXPECT_TRUE(page()->donnees()->findChild<QWidget*>("statut_sans_echeancier"));
    auto* titreRetard = page()->donnees()->findChild<QLabel*>("titreRetard");
    ASSERT_TRUE(titreRetard);
    EXPECT_TRUE(titreRetard->text().startsWith("Élèves en retard (")) << titreRetard->text().toStdString();
    const auto lignes = page()->donnees()->findChildren<QWidget*>("eleveEnRetard");
    EXPECT_FALSE(lignes.empty());

    // The year before: its own figures.
    const QString avant = QStringLiteral("%1-%2").arg(courante.left(4).toInt() - 1).arg(courante.left(4));
    QComboBox* liste = page()->selecteur()->liste();
    // The earlier year may not be listed yet, and findText gives -1 until it is; that index must
    // not reach the signal below.
    ASSERT_TRUE(spinUntil([&] { return liste->findText(avant) >= 0; }, 15000)) << liste->count();
    // Emits the signal that Qt sends when a user picks an entry, because setting the index from
    // code would not send it.
    liste->activated(liste->findText(avant));
    ASSERT_TRUE(
        spinUntil([&] { return page()->annee() == avant && page()->etatContenu() == "donnees"; }, 15000));
    // Waits for the rate to differ from the current year's, so the labels read next belong to the
    // year before. This relies on the two years having different rates.
    EXPECT_TRUE(spinUntil([&] { return texte("recouvrement", "tauxRecouvrement") != taux; }, 15000));
    // Emitting the signal does not move the box's own selection, so this shows that the selector
    // follows the year of the page.
    EXPECT_EQ(liste->currentText(), avant);
    // All the classes had a schedule that year, which gives fourteen rows against thirteen and
    // leaves no block for students without one.
    EXPECT_EQ(page()->donnees()->findChild<QWidget*>("parClasse")->findChildren<QLabel*>("titre").size(), 14);
    EXPECT_FALSE(page()->donnees()->findChild<QWidget*>("statut_sans_echeancier"));

    // Back to the current year, then a student in arrears opens their account.
    liste->activated(liste->findText(courante));
    ASSERT_TRUE(
        spinUntil([&] { return page()->annee() == courante && page()->etatContenu() == "donnees"; }, 15000));
    // Looked up again after the reload, as a row found before the change of year may no longer
    // exist.
    auto* ligne = page()->donnees()->findChild<QWidget*>("eleveEnRetard");
    ASSERT_TRUE(ligne);
    QTest::mouseClick(ligne, Qt::LeftButton);
    ASSERT_TRUE(
        spinUntil([&] { return qobject_cast<CompteElevePage*>(app()->routerView()->currentPage()); }));
    auto* compte = qobject_cast<CompteElevePage*>(app()->routerView()->currentPage());
    // The account page is on view before its content has loaded, hence this second wait; if it
    // fails, the page's own error text is printed.
    EXPECT_TRUE(spinUntil([&] { return compte->etatCorps() == "liste"; }, 15000))
        << compte->texteErreur().toStdString();
}
