// The cash journal against the demonstration service: a payment taken through the repository,
// then validated and cancelled from its card; the service's checks of both changes; a
// cancellation made offline, pushed by a synchronisation run; and, in the whole client, a
// cancellation that lowers the figures of the cash desk and of the student's account left open.

#include "demo_app_fixture.h"

#include "core/core_providers.h"
#include "core/network/connectivity_source.h"
#include "core/routing/app_routes.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_providers.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_utils.h"
#include "demo-service/demo_school.h"
#include "features/auth/presentation/providers/auth_notifier.h"
#include "features/frais/caisse/presentation/pages/encaissement_page.h"
#include "features/frais/caisse/presentation/widgets/caisse_panes.h"
#include "features/frais/compte/presentation/pages/compte_eleve_page.h"
#include "features/frais/journal/presentation/pages/journal_caisse_page.h"
#include "features/frais/journal/presentation/widgets/annulation_paiement_dialog.h"
#include "features/frais/journal/presentation/widgets/paiement_tile.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "features/frais/presentation/widgets/caisse_widgets.h"
#include "features/frais/recu/presentation/widgets/recu_paiement_dialog.h"
#include "framework/state/provider_scope.h"
#include "framework/state/stream.h"
#include "framework/ui/snack_bar.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace korvane;
using namespace korvane::test;

namespace {

// In CP A of Les Palmiers, with a schedule for the year.
const QString eleveId = QStringLiteral("eleve_lp_0014");

// Signs an account in and builds the provider scope by hand around the fixture's client, so a test
// can drive the repository, a synchronisation engine and the journal page over one store. The
// helpers look at both ends: the rows of the page's model and the records held by the service.
class DemoJournal : public DemoFixture {
protected:
    // The page is built on the scope, so it goes first. The events left by both are then run while
    // the members of the base fixture still exist.
    ~DemoJournal() override {
        page.reset();
        scope.reset();
        drainEvents();
    }

    // The session's user id is kept because the tests compare it with the author the service
    // records for a validation or a cancellation. The scope receives a copy of the user, so the id
    // and the role have to be set before it is built.
    void entrer(const char* email) {
        const Json session = signIn(email);
        user.id = QString::fromStdString(session["user"]["id"].get<std::string>());
        // The role is set here and not read from the session; this suits the accountant, the
        // account each test of this fixture enters with. Entering with another one would need its
        // own role.
        user.role = UserRole::comptable;
        // The client is lent with a deleter that does nothing, because the fixture owns it; the
        // scope must therefore end before the client does. The connectivity source is shared with
        // the tests, which put the scope offline by setting its up flag to false.
        scope = std::make_unique<state::ProviderScope>(std::vector<state::Override>{
            apiClientProvider.overrideWithValue(std::shared_ptr<ApiClient>(api.get(), [](ApiClient*) {})),
            currentUserProvider.overrideWithValue(std::optional<User>(user)),
            documentsFolderProvider.overrideWithValue([d = dir.path()] { return d; }),
            connectivitySourceProvider.overrideWithValue(source),
            syncScopeIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("etab_lespalmiers"))),
        });
    }

    // A canteen payment of today, taken through the client's repository.
    Paiement encaisser() {
        // The single allocation carries the whole 25 000, so the total and its allocations agree.
        // The line's id is built from the first four characters of the year: a year starting with
        // 2024 gives grl_cls_lp_cp_2024_can.
        const QString annee = DateUtils::anneeAcademiqueCourante();
        Paiement p{.eleveId = eleveId,
                   .anneeAcademique = annee,
                   .etablissementId = QStringLiteral("etab_lespalmiers"),
                   .montantTotal = 25000,
                   .mode = ModePaiement::especes,
                   .datePaiement = clock.nowUtc(),
                   .encaissePar = user.id,
                   .allocations = {
                       AllocationPaiement{QStringLiteral("grl_cls_lp_cp_%1_can").arg(annee.left(4)), 25000}}};
        // An ASSERT cannot be used in a function that returns a value, hence the EXPECT. What is
        // returned is the repository's payment and not p, whose id and receipt number are left
        // unset here and are needed by the tests.
        const auto pris = run(scope->read(fraisRepositoryProvider)->enregistrerPaiement(p));
        EXPECT_TRUE(pris.isSuccess()) << pris.failure()->message().toStdString();
        return pris.value().value;
    }

    // Gives the row of a payment in the page's model, or -1 while it is not listed. A reload can
    // move rows, so callers ask again each time instead of keeping the number; the page must have
    // been created.
    int ligne(const QString& id) const {
        for (int r = 0; r < page->modele()->rowCount(); ++r)
            if (page->modele()->paiement(r).id == id)
                return r;
        return -1;
    }
    // Reads the record straight from the service's school, without a request, so the signed-in
    // account and the offline switch play no part. The result is a copy, to be asked for again
    // after each change, and is null for an unknown id.
    Json enregistrement(const QString& id) {
        const demo::DemoRecord* r = service().school().findRecord(QStringLiteral("paiements"), id);
        return r ? r->data : Json();
    }
    // An empty text stands for no snack bar, so a wait can compare it from the start, before
    // anything is announced.
    QString annonce() const {
        const ui::SnackBar* s = ui::currentSnackBar(page.get());
        return s ? s->text() : QString();
    }

    QTemporaryDir dir;
    std::shared_ptr<DemoSwitchableSource> source = std::make_shared<DemoSwitchableSource>();
    User user;
    std::unique_ptr<state::ProviderScope> scope;
    std::unique_ptr<JournalCaissePage> page;
};

// Each change is looked for in three places in turn: the announcement, the service's record, then
// the row of the open journal.
TEST_F(DemoJournal, TheAccountantValidatesThenCancelsTodaysPaymentFromItsCard) {
    entrer("comptable@korvane.test");
    const Paiement p = encaisser();
    EXPECT_EQ(enregistrement(p.id)["statut"], "enregistre");

    page = std::make_unique<JournalCaissePage>(*scope);
    page->resize(1280, 720);
    page->show();
    ASSERT_TRUE(spinUntil([&] { return ligne(p.id) >= 0; }));

    page->executerAction(ligne(p.id), QStringLiteral("valider"));
    ASSERT_TRUE(spinUntil([&] { return annonce() == QStringLiteral("Paiement validé"); }))
        << annonce().toStdString();
    EXPECT_EQ(enregistrement(p.id)["statut"], "valide");
    EXPECT_EQ(enregistrement(p.id)["validePar"], user.id.toStdString());
    // The record has already changed on the service, but the list may catch up later, hence a
    // second wait. The row is tested first because -1 is no valid index for the model.
    ASSERT_TRUE(spinUntil([&] {
        return ligne(p.id) >= 0 && page->modele()->paiement(ligne(p.id)).statut == StatutPaiement::valide;
    }));

    page->executerAction(ligne(p.id), QStringLiteral("annuler"));
    // The dialog is searched for right after the action, so the action must return while the
    // dialog is still open; one that blocked until closed would never let the test fill it in.
    auto* dialogue = page->findChild<AnnulationPaiementDialog*>();
    ASSERT_NE(dialogue, nullptr);
    dialogue->champMotif()->setPlainText(QStringLiteral("Erreur de saisie du montant"));
    dialogue->boutonConfirmer()->click();
    ASSERT_TRUE(spinUntil([&] { return annonce() == QStringLiteral("Paiement annulé"); }));
    const Json annule = enregistrement(p.id);
    EXPECT_EQ(annule["statut"], "annule");
    EXPECT_EQ(annule["annulePar"], user.id.toStdString());
    EXPECT_EQ(annule["motifAnnulation"], "Erreur de saisie du montant");
    ASSERT_TRUE(spinUntil([&] {
        return ligne(p.id) >= 0 && page->modele()->paiement(ligne(p.id)).statut == StatutPaiement::annule;
    }));
    // Once cancelled, the payment keeps a single action on its card.
    EXPECT_EQ(actionsPaiement(page->modele()->paiement(ligne(p.id)).statut).size(), 1u);
}

// The payment cancelled at the next counter while the journal still shows it taken: the
// accountant's validation is refused in the service's words, and the card shows the payment as the
// service holds it, out of the day's total.
TEST_F(DemoJournal, ARefusedValidationShowsThePaymentAsTheServiceHoldsIt) {
    entrer("comptable@korvane.test");
    const Paiement p = encaisser();
    page = std::make_unique<JournalCaissePage>(*scope);
    page->resize(1280, 720);
    page->show();
    ASSERT_TRUE(spinUntil([&] { return ligne(p.id) >= 0; }));
    // Sent by the bare client, behind the page's back, so the journal goes on showing the payment
    // as taken. The session is still the accountant's; the cashier is named only in the body.
    ASSERT_EQ(run(client().patch(QStringLiteral("/frais/paiements/") + p.id + QStringLiteral("/annuler"),
                                 {{"motif", "Annulé au guichet voisin"}, {"annulePar", "usr_caissier"}}))
                  .statusCode,
              200);

    page->executerAction(ligne(p.id), QStringLiteral("valider"));
    ASSERT_TRUE(spinUntil([&] { return annonce() == QStringLiteral("Ce paiement est déjà annulé."); }))
        << annonce().toStdString();
    // Nothing asks the page to reload here: the refusal alone has to bring the row to the
    // service's state.
    ASSERT_TRUE(spinUntil([&] {
        return ligne(p.id) >= 0 && page->modele()->paiement(ligne(p.id)).statut == StatutPaiement::annule;
    })) << "the card still shows the payment taken";
}

// The requests go straight to the service, without the page or the repository, so the checks seen
// are the service's own: unknown payment 404, short reason 422, change no longer possible 409,
// account without the right 403.
TEST_F(DemoJournal, TheServiceRefusesWhatCannotChange) {
    entrer("comptable@korvane.test");
    const Paiement p = encaisser();
    const QString chemin = QStringLiteral("/frais/paiements/") + p.id;

    EXPECT_EQ(refusal(client().patch("/frais/paiements/inconnu/valider", {{"validePar", "u"}})).first, 404);
    // The reason has 4 letters, or 7 characters with its spaces, so it falls under the minimum of
    // 10 whether or not it is trimmed.
    const auto [statut422, corps422] =
        refusal(client().patch(chemin + "/annuler", {{"motif", " trop  "}, {"annulePar", "u"}}));
    EXPECT_EQ(statut422, 422);
    EXPECT_EQ(corps422["details"]["motif"], "Le motif d'annulation doit faire au moins 10 caractères.");
    // A refused request must leave the record as it was, or the accepted cancellation below would
    // start from another state.
    EXPECT_EQ(enregistrement(p.id)["statut"], "enregistre");

    ASSERT_EQ(run(client().patch(chemin + "/annuler", {{"motif", "Erreur de saisie"}, {"annulePar", "u"}}))
                  .statusCode,
              200);
    // The same cancellation again (its answer lost on the way) is answered as it stands.
    EXPECT_EQ(run(client().patch(chemin + "/annuler", {{"motif", "Erreur de saisie"}, {"annulePar", "u"}}))
                  .statusCode,
              200);
    // The accountant is allowed to validate, so this refusal comes from the payment's state.
    EXPECT_EQ(refusal(client().patch(chemin + "/valider", {{"validePar", "u"}})).first, 409);

    // Signing in again changes the account behind the same client. The request that gave the
    // accountant 409 gives the parent 403: the right is checked ahead of the payment's state.
    signIn("parent@korvane.test");
    EXPECT_EQ(refusal(client().patch(chemin + "/valider", {{"validePar", "u"}})).first, 403);
}

// The payment is taken online and only its cancellation offline, so the run has exactly one change
// to push.
TEST_F(DemoJournal, AnOfflineCancellationReachesTheRecordThroughTheSynchronisation) {
    entrer("comptable@korvane.test");
    const Paiement p = encaisser();
    source->up = false;
    // The user comes first here and the payment last, while validerPaiement takes the payment
    // first. They are all passed as strings, so a swap would still compile.
    const auto annule = run(scope->read(fraisRepositoryProvider)
                                ->annulerPaiement(user.id, QStringLiteral("Erreur de saisie"), p.id));
    ASSERT_TRUE(annule.isSuccess());
    // Success offline only means that the change is kept on this side; the service still holds the
    // payment as taken.
    EXPECT_EQ(enregistrement(p.id)["statut"], "enregistre");

    source->up = true;
    // The engine is given the scope's own client, connectivity and database, so it finds the
    // change the repository has just queued there.
    SyncEngine engine(scope->read(apiClientProvider), scope->read(connectivityServiceProvider),
                      scope->read(databaseProvider), QStringLiteral("etab_lespalmiers"),
                      std::chrono::hours(1));
    const SyncReport report = run(engine.synchronize());
    EXPECT_EQ(report.pushedCount, 1);
    run(engine.dispose());
    const Json record = enregistrement(p.id);
    EXPECT_EQ(record["statut"], "annule");
    EXPECT_EQ(record["motifAnnulation"], "Erreur de saisie");
    EXPECT_EQ(record["annulePar"], user.id.toStdString());
    // The receipt number is unchanged: the cancellation updated the existing record and did not
    // replace it.
    EXPECT_EQ(record["numeroRecu"], p.numeroRecu.toStdString());
}

// The accountant validates a payment offline; meanwhile the cashier cancels it in the journal.
// Pushed by the accountant's next run, the validation is refused in the journal's words, and the
// payment stays cancelled with its reason, on the service and, once read again, in the journal.
TEST_F(DemoJournal, AQueuedValidationOfAPaymentCancelledMeanwhileIsRefusedInTheJournalsWords) {
    entrer("comptable@korvane.test");
    const Paiement p = encaisser();
    source->up = false;
    // Accepted on this side because nothing here knows yet what the cashier is about to do; the
    // conflict appears only when the run sends it.
    ASSERT_TRUE(run(scope->read(fraisRepositoryProvider)->validerPaiement(p.id, user.id)).isSuccess());

    // The flag set to false holds back the repository only: the bare client still reaches the
    // service, which lets the cashier act while the accountant is offline.
    signIn("caissier@korvane.test");
    ASSERT_EQ(run(client().patch(QStringLiteral("/frais/paiements/%1/annuler").arg(p.id),
                                 {{"motif", "Double saisie à la caisse"}, {"annulePar", "usr_caissier"}}))
                  .statusCode,
              200);
    // The accountant has to be signed in again before the run, otherwise the queued validation
    // would be sent under the cashier's session.
    signIn("comptable@korvane.test");

    source->up = true;
    SyncEngine engine(scope->read(apiClientProvider), scope->read(connectivityServiceProvider),
                      scope->read(databaseProvider), QStringLiteral("etab_lespalmiers"),
                      std::chrono::hours(1));
    const SyncReport report = run(engine.synchronize());
    run(engine.dispose());
    // A refusal counts as a failure and not as a push, and the run itself still ends with a
    // report.
    EXPECT_EQ(report.pushedCount, 0);
    EXPECT_EQ(report.failedCount, 1);
    const Json record = enregistrement(p.id);
    EXPECT_EQ(record["statut"], "annule");
    EXPECT_EQ(record["motifAnnulation"], "Double saisie à la caisse");
    // A missing field and a null one both pass: what matters is that no trace of the refused
    // validation is left on the record.
    EXPECT_TRUE(record.value("validePar", Json()).is_null());
    // The queue is read in the store itself, where the refused change keeps its row, with the
    // service's message as its last error.
    const auto ligneEnFile = run(
        scope->read(databaseProvider)
            ->query(QStringLiteral("SELECT status, last_error FROM sync_queue WHERE entity_id = ?"),
                    {p.id}));
    ASSERT_EQ(ligneEnFile.size(), 1u);
    EXPECT_EQ(ligneEnFile[0].at(0).text(), QStringLiteral("put_back"));
    EXPECT_EQ(ligneEnFile[0].at(1).text(), QStringLiteral("Ce paiement est déjà annulé."));

    // Once the student's account is read again, the journal shows the service's record.
    ASSERT_TRUE(run(scope->read(fraisRepositoryProvider)->obtenirDossierEleve(p.anneeAcademique, p.eleveId))
                    .isSuccess());
    // The page is created after the student's account has been read again, so it opens on a store
    // that already holds the cancellation.
    page = std::make_unique<JournalCaissePage>(*scope);
    page->resize(1280, 720);
    page->show();
    ASSERT_TRUE(spinUntil([&] {
        return ligne(p.id) >= 0 && page->modele()->paiement(ligne(p.id)).statut == StatutPaiement::annule;
    }));
    EXPECT_EQ(page->modele()->paiement(ligne(p.id)).motifAnnulation,
              std::optional<QString>(QStringLiteral("Double saisie à la caisse")));
}

// The same, the journal open on the validated payment: the run that puts it back as cancelled
// has the journal read it again, out of the day's total, without "Actualiser".
TEST_F(DemoJournal, TheOpenJournalShowsWhatARunPutBack) {
    entrer("comptable@korvane.test");
    const Paiement p = encaisser();
    source->up = false;
    ASSERT_TRUE(run(scope->read(fraisRepositoryProvider)->validerPaiement(p.id, user.id)).isSuccess());
    page = std::make_unique<JournalCaissePage>(*scope);
    page->resize(1280, 720);
    page->show();
    // The service still has the payment as merely taken; the validated state shown comes from the
    // change kept here. Waiting for it makes sure that the later move to cancelled is seen by an
    // open page.
    ASSERT_TRUE(spinUntil([&] {
        return ligne(p.id) >= 0 && page->modele()->paiement(ligne(p.id)).statut == StatutPaiement::valide;
    }));

    signIn("caissier@korvane.test");
    ASSERT_EQ(run(client().patch(QStringLiteral("/frais/paiements/%1/annuler").arg(p.id),
                                 {{"motif", "Double saisie à la caisse"}, {"annulePar", "usr_caissier"}}))
                  .statusCode,
              200);
    signIn("comptable@korvane.test");

    source->up = true;
    // The account's engine sends the validation waiting: refused, put back.
    const std::shared_ptr<SyncEngine> engine = scope->read(syncEngineProvider);
    // This engine comes from the scope the page is built on, unlike the ones built by hand above,
    // and the test leaves its end to the scope.
    ASSERT_TRUE(engine);
    const SyncReport report = run(engine->synchronize());
    ASSERT_EQ(report.failedCount, 1);
    // The page receives no action after the run, so a row that turns cancelled was read again
    // because of the run alone.
    EXPECT_TRUE(spinUntil(
        [&] { return ligne(p.id) >= 0 && page->modele()->paiement(ligne(p.id)).statut == StatutPaiement::annule; },
        15000))
        << "the journal still shows the payment validated";
}

using DemoJournalPages = DemoAppFixture;

// The accountant takes 5 000 at the cash desk, opens the student's account over it, then cancels
// the payment in the journal over both: back on each page, the figures no longer count it.
TEST_F(DemoJournalPages, ACancellationInTheJournalLowersTheCashDeskAndTheAccount) {
    // Three pages are stacked, the cash desk, the account and the journal, then popped in reverse
    // order. Each figure is noted before the cancellation and compared once its page is on top
    // again.
    demarrer(QStringLiteral("comptable@korvane.test"));
    routing::Router* router = app()->router();
    const auto courante = [&]() { return app()->routerView()->currentPage(); };

    router->push(AppRoutes::fraisEncaissement + QStringLiteral("?eleve=") + eleveId);
    EncaissementPage* caisse = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            caisse = qobject_cast<EncaissementPage*>(courante());
            return caisse && caisse->paiement() && caisse->paiement()->etat() != "chargement";
        },
        15000));
    PaiementPane* pane = caisse->paiement();
    ASSERT_EQ(pane->etat(), "dossier");
    // Kept as the displayed text, which the card must show again, unchanged, at the very end.
    const QString payeAvant = pane->carte()->montant("blocPaye");
    pane->formulaire()->champMontant()->edit()->setText(QStringLiteral("5000"));
    QTest::mouseClick(pane->formulaire()->boutonEncaisser(), Qt::LeftButton);
    RecuPaiementDialog* recu = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (recu = caisse->findChild<RecuPaiementDialog*>()) && recu->isVisible(); }, 15000));
    // The receipt number is the only link between this payment and its row in the journal, so it
    // is copied before the dialog closes.
    const QString numero = recu->numero()->text();
    QTest::mouseClick(recu->boutonFermer(), Qt::LeftButton);
    // The desk must first be seen counting the 5 000; without this wait, finding the old figure
    // again at the end would prove nothing. The card may be absent for a moment, hence the test on
    // it.
    ASSERT_TRUE(
        spinUntil([&] { return pane->carte() && pane->carte()->montant("blocPaye") != payeAvant; }, 15000));

    router->push(AppRoutes::fraisDossier(eleveId));
    CompteElevePage* compte = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            compte = qobject_cast<CompteElevePage*>(courante());
            return compte && compte->etatCorps() != "chargement";
        },
        15000));
    ASSERT_EQ(compte->etatCorps(), "liste") << compte->texteErreur().toStdString();
    // Gives an empty text while the row is absent, so it can be called during a reload. It reads
    // the page through the compte variable, which is set again after the return to the account.
    const auto dejaPaye = [&] {
        auto* ligne = compte->contenu()->findChild<QWidget*>("lignePaye");
        return ligne ? ligne->findChild<QLabel*>("montant")->text() : QString();
    };
    const auto lu = CurrencyFormatter::parse(dejaPaye());
    ASSERT_TRUE(lu && lu->isInteger()) << dejaPaye().toStdString();
    // The account was opened after the payment, so its figure includes it: 30 000 shown would have
    // to become 25 000.
    const QString compteAttendu = CurrencyFormatter::format(lu->integer() - 5000);

    router->push(AppRoutes::fraisJournal);
    JournalCaissePage* journal = nullptr;
    // Stays at -1 until the receipt number turns up, which covers both a page not yet shown and a
    // list not yet loaded.
    int rang = -1;
    ASSERT_TRUE(spinUntil(
        [&] {
            journal = qobject_cast<JournalCaissePage*>(courante());
            if (!journal)
                return false;
            for (int r = 0; r < journal->modele()->rowCount(); ++r)
                if (journal->modele()->paiement(r).numeroRecu == numero)
                    rang = r;
            return rang >= 0;
        },
        15000));
    journal->executerAction(rang, QStringLiteral("annuler"));
    auto* dialogue = journal->findChild<AnnulationPaiementDialog*>();
    ASSERT_NE(dialogue, nullptr);
    dialogue->champMotif()->setPlainText(QStringLiteral("Erreur de saisie du montant"));
    dialogue->boutonConfirmer()->click();
    ASSERT_TRUE(spinUntil([&] {
        // The snack bar is looked up from the whole application here, not from the journal page as
        // in the tests above.
        auto* s = ui::currentSnackBar(app());
        return s && s->text() == QStringLiteral("Paiement annulé");
    }));

    ASSERT_TRUE(router->pop());
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<CompteElevePage*>(courante()) != nullptr; }));
    // The page is taken from the view again instead of reusing the earlier pointer, and dejaPaye
    // follows it since it captures the variable by reference.
    compte = qobject_cast<CompteElevePage*>(courante());
    // The figure may change some time after the page is back on top, so it is waited for; on
    // failure both amounts are printed.
    EXPECT_TRUE(spinUntil([&] { return dejaPaye() == compteAttendu; }, 15000))
        << dejaPaye().toStdString() << " instead of " << compteAttendu.toStdString();
    ASSERT_TRUE(router->pop());
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<EncaissementPage*>(courante()) != nullptr; }));
    // The pane is fetched again for the same reason as the account page, and the wait below reads
    // this new one.
    pane = qobject_cast<EncaissementPage*>(courante())->paiement();
    ASSERT_TRUE(pane);
    EXPECT_TRUE(
        spinUntil([&] { return pane->carte() && pane->carte()->montant("blocPaye") == payeAvant; }, 15000))
        << (pane->carte() ? pane->carte()->montant("blocPaye").toStdString() : pane->etat().toStdString());
}

} // namespace
