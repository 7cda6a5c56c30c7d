// The accounting situation computed by the demonstration service, read by the real client and
// printed from the signed-in application.

#include "demo_app_fixture.h"
#include "demo_fixture.h"

#include "core/routing/app_routes.h"
#include "core/widgets/kpi_card.h"
#include "demo-service/demo_frais.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "features/frais/statistiques/data/datasources/situation_comptable_service.h"
#include "features/frais/statistiques/presentation/pages/statistiques_paiements_page.h"
#include "framework/pdf/memory_print_sink.h"
#include "support/pdf_reader.h"

#include <QTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// Checks a year's statement of fees due, paid and owed: each student's line, the sums of each
// class, the general totals, and a sample of lines against the students' own accounts. The data
// tests read it through the client's loader, and turn to plain requests where a refusal or another
// school is wanted. The last test works through the window instead, captures the print in memory
// and reads the text back from the PDF. The class list here is in level order, and the checks of
// order and completeness both rely on that.
const QStringList classesDemo{"CI A", "CP A", "CE1 A", "CE2 A",  "CM1 A",  "CM2 A", "6e A",
                              "5e A", "4e A", "3e A",  "2nde A", "1ère A", "Tle A", "Tle C"};

class DemoSituationComptable : public DemoFixture {
protected:
    SituationComptable charger(const QString& annee) {
        // The loader takes a shared pointer but the fixture owns the client, so the empty deleter
        // keeps this temporary handle from destroying it. The member needs "this->" because the
        // local variable has the same name.
        auto api = std::shared_ptr<ApiClient>(this->api.get(), [](ApiClient*) {});
        return run(chargerSituationComptable(api, annee));
    }
    QString annee = demo::anneeAcademiqueDe(clock.nowUtc());
};

TEST_F(DemoSituationComptable, TheDirectorReadsTheYearClassByClassWithTheAccountsFigures) {
    signIn("directeur@korvane.test");
    const SituationComptable s = charger(annee);
    EXPECT_EQ(s.anneeAcademique(), annee);
    EXPECT_EQ(s.etablissement().nom, QStringLiteral("Complexe scolaire Les Palmiers"));
    EXPECT_EQ(s.etablissement().code, QStringLiteral("CSP-NIA-01"));
    QStringList classes;
    qint64 scolarite = 0, paye = 0, solde = 0;
    for (const ClasseSituation& c : s.groupes()) {
        classes << c.classe;
        qint64 cScolarite = 0, cPaye = 0;
        for (const LigneSituation& l : c.eleves) {
            // With 90000 due and 30000 paid the balance must be 60000. As the next check keeps the
            // amount paid within the amount due, no balance here can be negative.
            EXPECT_EQ(l.scolarite - l.dejaPaye, l.solde) << l.nomComplet.toStdString();
            EXPECT_LE(l.dejaPaye, l.scolarite);
            cScolarite += l.scolarite;
            cPaye += l.dejaPaye;
        }
        EXPECT_EQ(c.scolarite, cScolarite) << c.classe.toStdString();
        EXPECT_EQ(c.dejaPaye, cPaye);
        scolarite += c.scolarite;
        paye += c.dejaPaye;
        solde += c.solde;
    }
    // The demo classes that have a schedule this year, in level order.
    EXPECT_GE(classes.size(), 13);
    qsizetype suivante = 0;
    for (const QString& c : classes) {
        // Each search starts where the previous class was found, so a class out of order is not
        // found: after "CE1 A" at 2, "CP A" at 1 gives -1. The assertion must stop the test there,
        // as a start of -1 would make the next search begin at the last entry.
        suivante = classesDemo.indexOf(c, suivante);
        ASSERT_GE(suivante, 0) << c.toStdString();
    }
    EXPECT_EQ(s.scolarite(), scolarite);
    EXPECT_EQ(s.dejaPaye(), paye);
    EXPECT_EQ(s.solde(), solde);
    EXPECT_GT(s.dejaPaye(), 0);
    EXPECT_GT(s.solde(), 0);

    // A student's line reads what their account says.
    const Json eleves = run(client().get(QStringLiteral("/eleves"), {.query = {{"limit", "40"}}})).data;
    // Counts the accounts really compared. The loop skips students without a class and repeated
    // names, so the check after it keeps the test from passing with next to nothing compared.
    int compares = 0;
    for (const Json& e : eleves) {
        if (!e.contains("classeId") || e["classeId"].is_null())
            continue;
        const Json compte = run(client().get(QStringLiteral("/frais/comptes/") +
                                             QString::fromStdString(e["id"].get<std::string>())))
                                .data;
        // Rebuilds the name as the lines carry it, surname in capitals first: "Diop" and "Awa"
        // give "DIOP Awa".
        const QString nom = QString::fromStdString(e["nom"].get<std::string>()).toUpper() + QLatin1Char(' ') +
                            QString::fromStdString(e["prenoms"].get<std::string>());
        // Names repeat in the demo school: only a name alone in its class is compared.
        std::vector<const LigneSituation*> memes;
        for (const ClasseSituation& c : s.groupes())
            for (const LigneSituation& l : c.eleves)
                if (c.classe == QString::fromStdString(compte["eleve"]["classeNom"].get<std::string>()) &&
                    l.nomComplet == nom)
                    memes.push_back(&l);
        if (memes.size() != 1)
            continue;
        EXPECT_EQ(memes[0]->scolarite, compte["totaux"]["net"].get<qint64>()) << nom.toStdString();
        EXPECT_EQ(memes[0]->solde, compte["totaux"]["reste"].get<qint64>()) << nom.toStdString();
        ++compares;
    }
    EXPECT_GT(compares, 10);
}

TEST_F(DemoSituationComptable, AYearWithoutSchedulesIsEmptyAndOtherEstablishmentsAreRefused) {
    signIn("comptable@korvane.test");
    // A year without schedules is answered with an empty statement and zero totals, not with an
    // error.
    const SituationComptable vide = charger(QStringLiteral("2015-2016"));
    EXPECT_TRUE(vide.groupes().empty());
    EXPECT_EQ(vide.scolarite(), 0);
    EXPECT_EQ(vide.tropPercu(), 0);
    // Last year every class had its schedule: all of them, every placed student.
    const int avant = annee.left(4).toInt() - 1;
    // For 2025-2026 the first four characters give 2025, so the year asked for is 2024-2025.
    const SituationComptable passee = charger(QStringLiteral("%1-%2").arg(avant).arg(avant + 1));
    QStringList classes;
    for (const ClasseSituation& c : passee.groupes())
        classes << c.classe;
    // Compared as whole lists, so a missing, extra or misplaced class fails, whereas the current
    // year's check lets one class be absent.
    EXPECT_EQ(classes, classesDemo);
    EXPECT_EQ(passee.effectif(), 474);

    // The administrator sends this same request further down and gets an answer, so the 403 comes
    // from the accountant's rights and not from the parameters.
    const auto autre = refusal(
        client().get(QStringLiteral("/frais/situation-comptable"),
                     {.query = {{"anneeAcademique", annee}, {"etablissementId", "etab_lyceedufleuve"}}}));
    EXPECT_EQ(autre.first, 403);
    // A lone year is not of the "2025-2026" form and is refused as invalid, with 422, although
    // this account may read the statement.
    EXPECT_EQ(refusal(client().get(QStringLiteral("/frais/situation-comptable"),
                                   {.query = {{"anneeAcademique", "2025"}}}))
                  .first,
              422);

    signIn("parent@korvane.test");
    EXPECT_EQ(refusal(client().get(QStringLiteral("/frais/situation-comptable"),
                                   {.query = {{"anneeAcademique", annee}}}))
                  .first,
              403);

    signIn("admin@korvane.test");
    const Json fleuve =
        run(client().get(QStringLiteral("/frais/situation-comptable"),
                         {.query = {{"anneeAcademique", annee}, {"etablissementId", "etab_lyceedufleuve"}}}))
            .data;
    EXPECT_EQ(fleuve["etablissement"]["nom"], "Lycée du Fleuve");
}

class DemoSituationImprimee : public DemoAppFixture {};

TEST_F(DemoSituationImprimee, TheStatisticsPagePrintsTheDemoClassesOfTheYear) {
    auto memoire = std::make_shared<pdf::MemoryPrintSink>();
    // Set before the session opens and kept until the test ends, so the print goes to memory; the
    // test shares the sink and can read what it received.
    pdf::ScopedPrintSink sink(memoire);
    demarrer(QStringLiteral("directeur@korvane.test"));
    auto* tableau = qobject_cast<DashboardPage*>(app()->routerView()->currentPage());
    ASSERT_TRUE(tableau);
    QTest::mouseClick(tableau->tuiles()[1], Qt::LeftButton);
    StatistiquesPaiementsPage* page = nullptr;
    // The page is looked up at each poll and stays null while another one is shown. Waiting for
    // the "donnees" state as well means that the figures have loaded before the button is used.
    ASSERT_TRUE(spinUntil(
        [&] {
            page = qobject_cast<StatistiquesPaiementsPage*>(app()->routerView()->currentPage());
            return page && page->etatContenu() == "donnees";
        },
        15000));
    const QString annee = demo::anneeAcademiqueDe(QDateTime::currentDateTimeUtc());
    EXPECT_EQ(page->annee(), annee);

    QTest::mouseClick(page->boutonSituation(), Qt::LeftButton);
    // Both conditions are needed: the document can reach the sink before the page has finished
    // printing, and the button's state is checked at the end.
    ASSERT_TRUE(spinUntil([&] { return memoire->printed.size() == 1 && !page->impressionEnCours(); }, 15000));
    EXPECT_EQ(memoire->printed[0].jobName, QStringLiteral("Situation comptable détaillée ") + annee);
    const PdfReader pdf(memoire->printed[0].pdf);
    // Gathers the text of all pages, as the page on which a class falls depends on the layout.
    QString texte;
    for (int i = 0; i < pdf.pageCount(); ++i)
        texte += pdf.text(i) + QLatin1Char('\n');
    for (const char* classe : {"CI A", "CM2 A", "6e A", "3e A", "Tle A"})
        EXPECT_TRUE(texte.contains(QString::fromUtf8(classe))) << classe;
    EXPECT_TRUE(texte.contains(QStringLiteral("Total général :")));
    EXPECT_TRUE(texte.contains(QStringLiteral("« COMPLEXE SCOLAIRE LES PALMIERS »")));
    EXPECT_TRUE(page->boutonSituation()->isEnabled());
}

} // namespace
