// Printing the cash report from the journal's loaded payments, offscreen against the stand-in web
// service: the missing list, the name look-ups, the job name, the period and the errors.

#include "features/frais/journal/presentation/pdf/rapport_caisse_print.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "framework/pdf/memory_print_sink.h"
#include "framework/ui/snack_bar.h"
#include "support/eleves_fixture.h"
#include "support/fake_frais_repository.h"
#include "support/paiements_du_jour.h"
#include "support/recu_fixtures.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Runs imprimerRapportCaisse against a fake payment repository, a local server that answers the
// student look-ups, and a print sink kept in memory. A test prepares the depot and sometimes the
// filter, lets paiementsListeProvider load, then starts the print, which works from what that
// provider holds at that moment. The result is read from the snack bar on the host widget and from
// the text of the printed PDF. Gates on the depot and on server replies stop the work midway, so
// that order and cancellation can be checked.
class RapportCaissePrint : public AppScopeFixture {
protected:
    // The base is built before depot exists, so the override captures only this and reads depot
    // when the provider is first used, which must come after the members are initialised.
    RapportCaissePrint()
        : AppScopeFixture({fraisRepositoryProvider.overrideWith(
              [this](state::Ref&) { return std::shared_ptr<FraisRepository>(depot); })}) {
        hote.resize(640, 480);
        hote.show();
    }
    // A search still held by the depot's gate ends before the scope goes.
    ~RapportCaissePrint() override {
        // This body runs before the members and the base are destroyed, so depot is still there
        // for the search that resumes. The zero delay fires the gate from the event loop, hence
        // settleTasks after it.
        depot->porte.start(0);
        settleTasks();
    }

    // The first read starts the load, the loop waits for its answer. A repository failure also
    // passes here, as the first test relies on: hasValue says that an answer came, not that it
    // holds a list.
    void chargerListe() {
        (void)read(paiementsListeProvider);
        ASSERT_TRUE(spinUntil([&] { return read(paiementsListeProvider).hasValue(); }));
    }

    // No snack bar reads as an empty text, which lets the tests check silence with isEmpty().
    QString snack() {
        ui::SnackBar* s = ui::currentSnackBar(&hote);
        return s ? s->text() : QString();
    }

    // Shared with the provider override, so a test can still change the payments or flags after
    // the scope is built; a list already loaded needs an invalidate to see them.
    std::shared_ptr<FakeFraisRepository> depot = std::make_shared<FakeFraisRepository>();
    std::shared_ptr<pdf::MemoryPrintSink> sink = std::make_shared<pdf::MemoryPrintSink>();
    // Declared after sink because it is initialised from it.
    pdf::ScopedPrintSink useSink{sink};
    EnTeteCharge sansEnTete{std::nullopt};
    QWidget hote;
};

TEST_F(RapportCaissePrint, WithoutALoadedListItWarnsAndPrintsNothing) {
    signInAs(userJson("u1", "caisse@ecole.ne"));
    // Holding the answer keeps the provider loading while the print runs.
    depot->retenir = true;
    (void)read(paiementsListeProvider);
    run(imprimerRapportCaisse(*scope, &hote));
    EXPECT_EQ(snack(), "Aucun paiement chargé.");
    EXPECT_EQ(ui::currentSnackBar(&hote)->kind(), ui::SnackBarKind::Warning);

    // A failure result is no list either.
    ui::hideSnackBar(&hote);
    depot->retenir = false;
    depot->echec = true;
    // Drops the held load, so the next read asks the depot again; the flags must be changed before
    // that read.
    scope->invalidate(paiementsListeProvider);
    chargerListe();
    run(imprimerRapportCaisse(*scope, &hote));
    EXPECT_EQ(snack(), "Aucun paiement chargé.");
    EXPECT_TRUE(sink->printed.empty());
}

// Four payments belong to three students, so exactly three look-ups are expected, in order of
// first appearance: p3 reuses the name found for p1.
TEST_F(RapportCaissePrint, NamesAreLookedUpOncePerStudentOneAfterTheOther) {
    signInAs(userJson("u1", "caisse@ecole.ne"));
    depot->paiements = {
        paiementDuJour(QStringLiteral("p1"), 5000, ModePaiement::especes, StatutPaiement::valide,
                       QStringLiteral("eleve_1"), 11),
        paiementDuJour(QStringLiteral("p2"), 7000, ModePaiement::airtelMoney, StatutPaiement::annule,
                       QStringLiteral("eleve_2"), 10),
        paiementDuJour(QStringLiteral("p3"), 2000, ModePaiement::especes, StatutPaiement::enregistre,
                       QStringLiteral("eleve_1"), 9),
        paiementDuJour(QStringLiteral("p4"), 1000, ModePaiement::cheque, StatutPaiement::valide,
                       QStringLiteral("eleve_parti"), 8),
    };
    // Set before the list loads. The period printed uses both bounds, the job name only the start:
    // 2025-03-01.
    read(filtrePaiementsProvider.notifier())
        .definir(FiltrePaiements{.dateDebut = QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::LocalTime),
                                 .dateFin = QDateTime(QDate(2025, 3, 15), QTime(23, 59, 59), Qt::LocalTime)});
    chargerListe();
    auto porte = std::make_shared<AnswerGate>();
    server.on("GET", "/eleves/eleve_1",
              Reply::json(eleveJson("eleve_1", "M-1", "Issoufou", "Aïcha Mariam")).heldBy(porte));
    server.on("GET", "/eleves/eleve_2", Reply::json(eleveJson("eleve_2", "M-2", "Diallo", "Moussa")));
    // A failed look-up does not stop the report; the row of p4 shows the student id instead of a
    // name.
    server.on("GET", "/eleves/eleve_parti", Reply::json(404, {{"message", "Élève introuvable"}}));

    auto impression = imprimerRapportCaisse(*scope, &hote);
    // If the look-ups were sent together, the one for eleve_2 would show up while the gate still
    // holds eleve_1.
    ASSERT_TRUE(server.waitForRequests(1 + 1)); // the sign-in, then the first look-up
    drainEvents();
    // The second look-up waits for the first answer.
    EXPECT_EQ(server.count("GET", "/eleves/eleve_2"), 0);
    porte->release();
    run(std::move(impression));

    // The server also recorded the sign-in, so only the student paths are kept.
    std::vector<QString> chemins;
    for (const RecordedRequest& r : server.requests())
        if (r.path.startsWith(QStringLiteral("/eleves/")))
            chemins.push_back(r.path);
    EXPECT_EQ(chemins,
              (std::vector<QString>{QStringLiteral("/eleves/eleve_1"), QStringLiteral("/eleves/eleve_2"),
                                    QStringLiteral("/eleves/eleve_parti")}));
    ASSERT_EQ(sink->printed.size(), 1u);
    EXPECT_EQ(sink->printed[0].jobName, "Rapport_caisse_2025-03-01");
    const QString texte = texteAplati(PdfReader(sink->printed[0].pdf), 0);
    // The count of 4 includes the cancelled p2, which also keeps its own row.
    for (const QString& attendu :
         {QStringLiteral("Du 01/03/2025 au 15/03/2025"), QStringLiteral("Caissier : Awa Diallo"),
          QStringLiteral("Total enregistrés : 4"), QStringLiteral("REC-p4 01/03/2025 08:00 eleve_parti"),
          QStringLiteral("REC-p3 01/03/2025 09:00 Aïcha Mariam ISSOUFOU"),
          QStringLiteral("REC-p2 01/03/2025 10:00 Moussa DIALLO")})
        EXPECT_TRUE(texte.contains(attendu)) << attendu.toStdString() << "\n in: " << texte.toStdString();
    EXPECT_TRUE(snack().isEmpty());
}

TEST_F(RapportCaissePrint, AnEmptyFilterReportsFromTodayToNowAndAnEmptyListStillPrints) {
    signInAs(userJson("u1", "caisse@ecole.ne"));
    chargerListe();
    run(imprimerRapportCaisse(*scope, &hote));
    ASSERT_EQ(sink->printed.size(), 1u);
    const QDateTime maintenant = now().toLocalTime();
    EXPECT_EQ(sink->printed[0].jobName,
              QStringLiteral("Rapport_caisse_") + maintenant.date().toString(QStringLiteral("yyyy-MM-dd")));
    const QString jour = maintenant.date().toString(QStringLiteral("dd/MM/yyyy"));
    const QString texte = texteAplati(PdfReader(sink->printed[0].pdf), 0);
    // One argument fills both %1 marks, so the period must start and end on the same day.
    EXPECT_TRUE(texte.contains(QStringLiteral("Du %1 au %1").arg(jour))) << texte.toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("Aucun paiement sur cette période.")));
}

TEST_F(RapportCaissePrint, AFailedPrintShowsTheErrorInRed) {
    signInAs(userJson("u1", "caisse@ecole.ne"));
    chargerListe();
    // The text given here is what must come back after the "Erreur PDF : " prefix.
    sink->failNext(QStringLiteral("imprimante indisponible"));
    run(imprimerRapportCaisse(*scope, &hote));
    EXPECT_EQ(snack(), "Erreur PDF : imprimante indisponible");
    EXPECT_EQ(ui::currentSnackBar(&hote)->kind(), ui::SnackBarKind::Error);
}

TEST_F(RapportCaissePrint, NothingIsPrintedOnceThePageIsGoneOrWithoutAUser) {
    // Nobody signed in: nothing at all.
    chargerListe();
    run(imprimerRapportCaisse(*scope, &hote));
    EXPECT_TRUE(snack().isEmpty());
    EXPECT_TRUE(sink->printed.empty());

    signInAs(userJson("u1", "caisse@ecole.ne"));
    depot->paiements = {
        paiementDuJour(QStringLiteral("p1"), 5000, ModePaiement::especes, StatutPaiement::valide)};
    // The provider still holds the empty list of the first half; without this the new payment
    // would not be seen and no look-up would be sent.
    scope->invalidate(paiementsListeProvider);
    chargerListe();
    auto porte = std::make_shared<AnswerGate>();
    server.on("GET", "/eleves/eleve_1", Reply::json(eleveJson("eleve_1", "M-1", "Issoufou")).heldBy(porte));
    // A page of its own, because hote belongs to the fixture and cannot be deleted here.
    auto page = std::make_unique<QWidget>();
    page->show();
    auto impression = imprimerRapportCaisse(*scope, page.get());
    // The sign-in and the look-up make two requests, so the print is now waiting on the gate and
    // the page goes away in the middle of it.
    ASSERT_TRUE(server.waitForRequests(2));
    page.reset();
    porte->release();
    run(std::move(impression));
    EXPECT_TRUE(sink->printed.empty());
}

} // namespace
