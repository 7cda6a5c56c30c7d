// A school office's shared computer against the demonstration service, accounts signing in one
// after the other on one store: each reads there only what the service grants it. The cashier's
// payments are refused to the teacher who signs in next (the service refuses a teacher the fees),
// and a head of establishment reads offline only the students of their establishment, not those a
// super administrator's reads left in the store. A change queued offline goes to the service only
// under the account that made it.

#include "demo_app_fixture.h"

#include "core/auth/session_providers.h"
#include "core/core_providers.h"
#include "core/database/daos/frais_dao.h"
#include "core/database/daos/read_verdicts_dao.h"
#include "core/routing/app_routes.h"
#include "core/sync/sync_providers.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/page_parts.h"
#include "demo-service/demo_school.h"
#include "features/classes/presentation/pages/classes_list_page.h"
#include "features/classes/presentation/widgets/classe_card.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "features/dashboard/presentation/widgets/avatar_button.h"
#include "features/dashboard/presentation/widgets/sync_button.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "features/frais/caisse/presentation/pages/encaissement_page.h"
#include "features/frais/caisse/presentation/widgets/caisse_panes.h"
#include "features/frais/grilles/presentation/pages/grilles_liste_page.h"
#include "features/frais/hub/presentation/pages/frais_hub_page.h"
#include "features/frais/hub/presentation/widgets/frais_hub_widgets.h"
#include "features/frais/journal/presentation/pages/journal_caisse_page.h"
#include "features/frais/journal/presentation/widgets/paiement_tile.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "features/frais/presentation/widgets/caisse_widgets.h"
#include "framework/ui/confirm_dialog.h"

#include <QAction>
#include <QApplication>
#include <QListView>

using namespace korvane;
using namespace korvane::test;

namespace {

const QString kRefusComptabilite = QStringLiteral("Accès réservé à la comptabilité de l'établissement.");

class DemoSharedStore : public DemoAppFixture {
protected:
    template <typename P> P* affichee() const { return qobject_cast<P*>(app()->routerView()->currentPage()); }
    template <typename P> bool pret(const P& provider) {
        const auto value = run_->scope().read(provider);
        return value.hasValue() && !value.isLoading();
    }
    void changerDeCompte(const QString& email) {
        app()->router()->go(AppRoutes::dashboard);
        ASSERT_TRUE(spinUntil([&] { return affichee<DashboardPage>() != nullptr; }));
        affichee<DashboardPage>()->avatar()->actionDeconnexion()->trigger();
        ASSERT_NO_FATAL_FAILURE(seConnecter(email));
    }
    // A cash payment of 20 000 for the student, taken through the repository as the cash desk does.
    Result<Paiement> encaisser(const QString& eleveId) {
        state::ProviderScope& scope = run_->scope();
        const auto eleve = run(scope.read(obtenirEleveUseCaseProvider)->call(eleveId));
        if (eleve.isFailure())
            return fail(eleve.failure());
        const auto pris =
            run(scope.read(fraisRepositoryProvider)->enregistrerPaiement(paiementDemo(eleve.value(), 20000)));
        if (pris.isFailure())
            return fail(pris.failure());
        return Result<Paiement>::success(pris.value().value);
    }
    // Every row of the queue, refused ones included.
    std::vector<SyncQueueRow> enFile() {
        return run(run_->scope().read(syncQueueDaoProvider)->attachedDatabase().select<SyncQueueTable>(
            {}, {sql::asc(QStringLiteral("id"))}));
    }
    int reponses(const char* method, const char* path, int status, const char* compte) const {
        int n = 0;
        for (const Answered& a : answered)
            n += a.method == QLatin1String(method) && a.path == QLatin1String(path) && a.status == status &&
                 a.account == QLatin1String(compte);
        return n;
    }
};

TEST_F(DemoSharedStore, TheTeacherAfterTheCashierIsRefusedTheFeesAndQueuesNothing) {
    demarrer(QStringLiteral("caissier@korvane.test"));
    const auto enLigne = encaisser(QStringLiteral("eleve_lp_0014"));
    ASSERT_TRUE(enLigne.isSuccess()) << enLigne.failure()->message().toStdString();
    ASSERT_TRUE(enLigne.value().numeroRecu.startsWith(QStringLiteral("REC-2026-")));
    reseau->up = false;
    const auto horsLigne = encaisser(QStringLiteral("eleve_lp_0014"));
    reseau->up = true;
    ASSERT_TRUE(horsLigne.isSuccess()) << horsLigne.failure()->message().toStdString();
    ASSERT_TRUE(horsLigne.value().numeroRecu.startsWith(QStringLiteral("PROV-")));
    ASSERT_EQ(enFile().size(), 1u);

    // The cashier's own hub shows both: what the teacher must not see.
    app()->router()->go(AppRoutes::frais);
    ASSERT_TRUE(spinUntil([&] { return affichee<FraisHubPage>() != nullptr; }));
    ASSERT_TRUE(spinUntil([&] {
        return affichee<FraisHubPage>()->stats()->total()->valeur() ==
               CurrencyFormatter::formatCompact(40000);
    }));

    ASSERT_NO_FATAL_FAILURE(changerDeCompte(QStringLiteral("enseignant@korvane.test")));
    app()->router()->go(AppRoutes::frais);
    ASSERT_TRUE(spinUntil([&] { return affichee<FraisHubPage>() != nullptr; }));
    FraisHubPage* hub = affichee<FraisHubPage>();
    ASSERT_TRUE(spinUntil([&] { return pret(paiementsListeProvider); }, 15000));
    drainEvents();
    EXPECT_EQ(hub->stats()->total()->valeur(), CurrencyFormatter::formatCompact(0));
    EXPECT_EQ(hub->stats()->especes()->valeur(), "0");

    app()->router()->go(AppRoutes::fraisJournal);
    ASSERT_TRUE(spinUntil([&] { return affichee<JournalCaissePage>() != nullptr; }));
    JournalCaissePage* journal = affichee<JournalCaissePage>();
    // Its list reloads for today as it opens, asking the service again.
    ASSERT_TRUE(spinUntil([&] { return journal->texteCorps() == kRefusComptabilite; }, 15000))
        << journal->etatCorps().toStdString() << " " << journal->texteCorps().toStdString();
    EXPECT_EQ(journal->modele()->rowCount(), 0);

    app()->router()->go(AppRoutes::fraisGrilles);
    ASSERT_TRUE(spinUntil([&] { return affichee<GrillesListePage>() != nullptr; }));
    GrillesListePage* grilles = affichee<GrillesListePage>();
    ASSERT_TRUE(spinUntil([&] { return grilles->refus()->texte() == kRefusComptabilite; }, 15000))
        << grilles->etatCorps().toStdString() << " " << grilles->texteErreur().toStdString();
    EXPECT_EQ(grilles->etatCorps(), "refus");
    EXPECT_TRUE(grilles->cartes().empty());

    // "Encaisser": the student is found (the teacher reads the students), the file is refused.
    app()->router()->go(AppRoutes::fraisEncaissement);
    EncaissementPage* caisse = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (caisse = affichee<EncaissementPage>()) != nullptr; }));
    caisse->recherche()->champ()->setText(QStringLiteral("26-0050"));
    ASSERT_TRUE(spinUntil([&] { return caisse->recherche()->resultats().size() == 1; }, 15000))
        << caisse->recherche()->etat().toStdString();
    QListView* liste = caisse->recherche()->liste();
    const QModelIndex premier = liste->model()->index(0, 0);
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualRect(premier).center());
    ASSERT_TRUE(
        spinUntil([&] { return caisse->paiement() && caisse->paiement()->etat() != "chargement"; }, 15000));
    PaiementPane* pane = caisse->paiement();
    EXPECT_EQ(pane->etat(), "indisponible");
    ASSERT_TRUE(pane->message());
    EXPECT_EQ(pane->message()->texte(), kRefusComptabilite);
    EXPECT_FALSE(pane->carte());
    EXPECT_FALSE(pane->formulaire());

    // Offline, a payment the teacher would take is refused and nothing is queued; the teacher's
    // synchronisation leaves the cashier's payment for the cashier.
    reseau->up = false;
    const auto refuse = encaisser(QStringLiteral("eleve_lp_0050"));
    reseau->up = true;
    ASSERT_TRUE(refuse.isFailure());
    EXPECT_EQ(refuse.failure()->message(), kRefusComptabilite);
    ASSERT_EQ(enFile().size(), 1u);
    run(run_->scope().read(syncEngineProvider)->synchronize());
    ASSERT_EQ(enFile().size(), 1u);
    EXPECT_EQ(enFile()[0].entityId(), horsLigne.value().id);
    EXPECT_EQ(enFile()[0].retryCount(), 0);
    EXPECT_GE(reponses("GET", "/frais/grilles", 403, "enseignant@korvane.test"), 1);
    EXPECT_EQ(reponses("POST", "/sync/push", 200, "enseignant@korvane.test"), 0);

    // The cashier's sign-in sends it.
    ASSERT_NO_FATAL_FAILURE(changerDeCompte(QStringLiteral("caissier@korvane.test")));
    ASSERT_TRUE(spinUntil(
        [&] {
            return reponses("POST", "/sync/push", 200, "caissier@korvane.test") == 1 &&
                   run(run_->scope().read(syncQueueDaoProvider)->ownState()) == SyncQueueDao::OwnState{};
        },
        15000));
    EXPECT_TRUE(enFile().empty());
}

// The cash desk's file of a student waiting for a class ends on the student's record, before any
// fee is asked: the teacher refused the fees must not come out of it granted them.
TEST_F(DemoSharedStore, AStudentWithoutAClassAtTheCashDeskGrantsTheTeacherNoFees) {
    demarrer(QStringLiteral("caissier@korvane.test"));
    const auto paye = encaisser(QStringLiteral("eleve_lp_0014"));
    ASSERT_TRUE(paye.isSuccess()) << paye.failure()->message().toStdString();

    ASSERT_NO_FATAL_FAILURE(changerDeCompte(QStringLiteral("enseignant@korvane.test")));
    const auto journalRefuse = [this] {
        app()->router()->go(AppRoutes::fraisJournal);
        EXPECT_TRUE(spinUntil([&] { return affichee<JournalCaissePage>() != nullptr; }));
        JournalCaissePage* journal = affichee<JournalCaissePage>();
        // Read again, not the list the page may still hold.
        QTest::mouseClick(journal->boutonActualiser(), Qt::LeftButton);
        EXPECT_TRUE(spinUntil([&] { return pret(paiementsListeProvider); }, 15000));
        EXPECT_TRUE(spinUntil([&] { return journal->texteCorps() == kRefusComptabilite; }, 15000))
            << journal->etatCorps().toStdString() << " " << journal->texteCorps().toStdString();
        EXPECT_EQ(journal->modele()->rowCount(), 0);
    };
    journalRefuse();
    const int refusAvant = reponses("GET", "/frais/grilles", 403, "enseignant@korvane.test");
    EXPECT_GE(refusAvant, 1);

    app()->router()->go(AppRoutes::fraisEncaissement);
    EncaissementPage* caisse = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (caisse = affichee<EncaissementPage>()) != nullptr; }));
    caisse->recherche()->champ()->setText(QStringLiteral("26-0001"));
    ASSERT_TRUE(spinUntil([&] { return caisse->recherche()->resultats().size() == 1; }, 15000))
        << caisse->recherche()->etat().toStdString();
    QListView* liste = caisse->recherche()->liste();
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {},
                      liste->visualRect(liste->model()->index(0, 0)).center());
    ASSERT_TRUE(
        spinUntil([&] { return caisse->paiement() && caisse->paiement()->etat() != "chargement"; }, 15000));
    ASSERT_TRUE(caisse->paiement()->message());
    const QString texte = caisse->paiement()->message()->texte();
    EXPECT_TRUE(texte.startsWith(QStringLiteral("Cet élève n'est affecté à aucune classe.")))
        << texte.toStdString();
    EXPECT_FALSE(caisse->paiement()->formulaire());

    // The journal still asks the service, and is still refused.
    journalRefuse();
    EXPECT_GT(reponses("GET", "/frais/grilles", 403, "enseignant@korvane.test"), refusAvant);
    const auto verdicts = run(
        ReadVerdictsDao(*run_->scope().read(databaseProvider)).findForUser(QStringLiteral("usr_enseignant")));
    const auto frais = std::find_if(verdicts.begin(), verdicts.end(), [](const ReadVerdictRow& v) {
        return v.family() == QLatin1String("frais");
    });
    ASSERT_NE(frais, verdicts.end());
    EXPECT_FALSE(frais->granted());
    EXPECT_EQ(frais->refusal(), kRefusComptabilite);
}

TEST_F(DemoSharedStore, OfflineTheHeadOfEstablishmentReadsOnlyTheirOwnStudents) {
    demarrer(QStringLiteral("admin@korvane.test"));
    // The super administrator's reads leave every establishment's students in the store.
    const auto tous = run(run_->scope().read(eleveRepositoryProvider)->rechercher(FiltreEleves()));
    ASSERT_TRUE(tous.isSuccess()) << tous.failure()->message().toStdString();
    ASSERT_EQ(tous.value().size(), 491u);

    ASSERT_NO_FATAL_FAILURE(changerDeCompte(QStringLiteral("directeur@korvane.test")));
    // One student read online is the service's word that this account reads the students.
    FiltreEleves recherche;
    recherche.recherche = QStringLiteral("26-0050");
    ASSERT_TRUE(run(run_->scope().read(eleveRepositoryProvider)->rechercher(recherche)).isSuccess());

    reseau->up = false;
    const auto siens = run(run_->scope().read(eleveRepositoryProvider)->rechercher(FiltreEleves()));
    ASSERT_TRUE(siens.isSuccess()) << siens.failure()->message().toStdString();
    EXPECT_EQ(siens.value().size(), 486u);
    for (const Eleve& eleve : siens.value())
        ASSERT_EQ(eleve.etablissementId, "etab_lespalmiers") << eleve.matricule.toStdString();
    const auto ailleurs =
        run(run_->scope().read(eleveRepositoryProvider)->obtenirParId(QStringLiteral("eleve_ext_486")));
    ASSERT_TRUE(ailleurs.isFailure());
    EXPECT_EQ(ailleurs.failure()->message(), "Élève introuvable.");
    reseau->up = true;
}

// The teacher's offline change of a student is refused by the service; the censor who signs in
// next has the right to make it, and their run sends nothing of it.
TEST_F(DemoSharedStore, TheTeachersRefusedChangeIsNeverSentUnderTheCensorsRights) {
    const QString id = QStringLiteral("eleve_lp_0014");
    const auto lieuAuService = [&] {
        return QString::fromStdString(service.school()
                                          .findRecord(QStringLiteral("eleves"), id)
                                          ->data.value("lieuNaissance", std::string()));
    };
    const QString avant = lieuAuService();
    demarrer(QStringLiteral("enseignant@korvane.test"));
    const auto lu = run(run_->scope().read(eleveRepositoryProvider)->obtenirParId(id));
    ASSERT_TRUE(lu.isSuccess()) << lu.failure()->message().toStdString();
    Eleve change = lu.value();
    change.lieuNaissance = QStringLiteral("Tahoua, saisi hors ligne");
    reseau->up = false;
    const auto modifie = run(run_->scope().read(eleveRepositoryProvider)->modifier(change));
    reseau->up = true;
    ASSERT_TRUE(modifie.isSuccess()) << modifie.failure()->message().toStdString();
    // The change, and the student's parents behind it.
    const auto changeEleve = [&] {
        std::vector<SyncQueueRow> lignes;
        for (const SyncQueueRow& r : enFile())
            if (r.entityType() == QStringLiteral("eleve"))
                lignes.push_back(r);
        return lignes;
    };
    const std::size_t enAttente = enFile().size();
    ASSERT_EQ(enAttente, 1 + lu.value().parents.size());
    ASSERT_EQ(changeEleve().size(), 1u);
    EXPECT_EQ(changeEleve()[0].operation(), "update");

    run(run_->scope().read(syncEngineProvider)->synchronize());
    EXPECT_EQ(reponses("POST", "/sync/push", 200, "enseignant@korvane.test"), 1);
    ASSERT_EQ(changeEleve().size(), 1u);
    const QString refus = QStringLiteral("Vous n'avez pas le droit de modifier les élèves.");
    EXPECT_EQ(changeEleve()[0].status(), "put_back");
    EXPECT_EQ(changeEleve()[0].lastError(), refus);
    EXPECT_EQ(lieuAuService(), avant);

    ASSERT_NO_FATAL_FAILURE(changerDeCompte(QStringLiteral("censeur@korvane.test")));
    run(run_->scope().read(syncEngineProvider)->synchronize());
    EXPECT_EQ(reponses("POST", "/sync/push", 200, "censeur@korvane.test"), 0);
    EXPECT_EQ(lieuAuService(), avant);
    const auto rangees = enFile();
    EXPECT_EQ(rangees.size(), 3u);
    EXPECT_EQ(std::count_if(rangees.begin(), rangees.end(),
                            [](const auto& r) { return r.entityType() == "parent" && r.status() == "put_back"; }),
              2)
        << "the parents behind the refused change went with it, refused for their author to see";
    ASSERT_EQ(changeEleve().size(), 1u);
    EXPECT_EQ(changeEleve()[0].status(), "put_back");
    EXPECT_EQ(changeEleve()[0].retryCount(), 1);
    EXPECT_EQ(changeEleve()[0].lastError(), refus);
}

// The cashier's payment taken offline waits through the runs of the accountant and of a parent,
// and goes with the cashier's next run.
TEST_F(DemoSharedStore, TheCashiersOfflinePaymentGoesOnlyWithTheCashiersRun) {
    demarrer(QStringLiteral("caissier@korvane.test"));
    // A payment taken online first: the service's word that this account takes payments.
    const auto enLigne = encaisser(QStringLiteral("eleve_lp_0014"));
    ASSERT_TRUE(enLigne.isSuccess()) << enLigne.failure()->message().toStdString();
    reseau->up = false;
    const auto horsLigne = encaisser(QStringLiteral("eleve_lp_0014"));
    reseau->up = true;
    ASSERT_TRUE(horsLigne.isSuccess()) << horsLigne.failure()->message().toStdString();
    ASSERT_TRUE(horsLigne.value().numeroRecu.startsWith(QStringLiteral("PROV-")));
    const QString paiement = horsLigne.value().id;
    ASSERT_EQ(enFile().size(), 1u);

    for (const char* compte : {"comptable@korvane.test", "parent@korvane.test"}) {
        SCOPED_TRACE(compte);
        ASSERT_NO_FATAL_FAILURE(changerDeCompte(QString::fromLatin1(compte)));
        run(run_->scope().read(syncEngineProvider)->synchronize());
        EXPECT_EQ(reponses("POST", "/sync/push", 200, compte), 0);
        ASSERT_EQ(enFile().size(), 1u);
        EXPECT_EQ(enFile()[0].entityId(), paiement);
        EXPECT_EQ(enFile()[0].status(), "pending");
        EXPECT_EQ(enFile()[0].retryCount(), 0);
        EXPECT_FALSE(service.school().findRecord(QStringLiteral("paiements"), paiement));
    }

    // The cashier's sign-in sends it at once.
    ASSERT_NO_FATAL_FAILURE(changerDeCompte(QStringLiteral("caissier@korvane.test")));
    ASSERT_TRUE(spinUntil(
        [&] {
            return reponses("POST", "/sync/push", 200, "caissier@korvane.test") == 1 &&
                   run(run_->scope().read(syncQueueDaoProvider)->ownState()) == SyncQueueDao::OwnState{};
        },
        15000));
    EXPECT_TRUE(enFile().empty());
    const demo::DemoRecord* recu = service.school().findRecord(QStringLiteral("paiements"), paiement);
    ASSERT_TRUE(recu);
    EXPECT_TRUE(recu->data.value("numeroRecu", std::string()).starts_with("REC-2026-")) << recu->data.dump();
}

} // namespace

namespace {

// The cashier takes a payment offline and signs out; the accountant validates it online while it
// waits. The validation goes to the service only after the payment, whichever of the two
// synchronises first, and the service ends with the payment validated under its receipt number.
class DemoQueueOrder : public DemoSharedStore, public ::testing::WithParamInterface<bool> {};

TEST_P(DemoQueueOrder, AValidationOfAWaitingPaymentReachesTheServiceAfterThePayment) {
    const bool accountantRunsFirst = GetParam();
    demarrer(QStringLiteral("caissier@korvane.test"));
    ASSERT_TRUE(encaisser(QStringLiteral("eleve_lp_0014")).isSuccess());
    reseau->up = false;
    const auto horsLigne = encaisser(QStringLiteral("eleve_lp_0014"));
    reseau->up = true;
    ASSERT_TRUE(horsLigne.isSuccess()) << horsLigne.failure()->message().toStdString();
    const QString paiement = horsLigne.value().id;

    ASSERT_NO_FATAL_FAILURE(changerDeCompte(QStringLiteral("comptable@korvane.test")));
    const QString comptable = run_->scope().read(currentUserProvider)->id;
    const auto valide =
        run(run_->scope().read(fraisRepositoryProvider)->validerPaiement(paiement, comptable));
    ASSERT_TRUE(valide.isSuccess()) << valide.failure()->message().toStdString();
    ASSERT_EQ(enFile().size(), 2u);
    EXPECT_EQ(enFile()[1].entityType() + QLatin1Char('|') + enFile()[1].operation(), "paiement|update");

    if (accountantRunsFirst) {
        run(run_->scope().read(syncEngineProvider)->synchronize());
        EXPECT_EQ(reponses("POST", "/sync/push", 200, "comptable@korvane.test"), 0);
        EXPECT_FALSE(service.school().findRecord(QStringLiteral("paiements"), paiement));
        ASSERT_EQ(enFile().size(), 2u);
        EXPECT_EQ(enFile()[1].status(), "pending");
    }
    // Each sign-in sends the account's own waiting changes.
    const auto tenu = [&] { return service.school().findRecord(QStringLiteral("paiements"), paiement); };
    ASSERT_NO_FATAL_FAILURE(changerDeCompte(QStringLiteral("caissier@korvane.test")));
    ASSERT_TRUE(spinUntil([&] { return tenu() && !run_->scope().read(syncEngineProvider)->isBusy(); }, 15000));
    ASSERT_EQ(enFile().size(), 1u);
    ASSERT_NO_FATAL_FAILURE(changerDeCompte(QStringLiteral("comptable@korvane.test")));
    // Done once the answer is written: nothing of the accountant's is left, waiting or refused.
    ASSERT_TRUE(spinUntil(
        [&] {
            return tenu()->data.value("statut", std::string()) == "valide" &&
                   run(run_->scope().read(syncQueueDaoProvider)->ownState()) == SyncQueueDao::OwnState{};
        },
        15000))
        << tenu()->data.dump();
    EXPECT_TRUE(enFile().empty());
    const nlohmann::ordered_json tenuFinal = tenu()->data;
    EXPECT_EQ(tenuFinal.value("montantTotal", qint64{0}), 20000) << tenuFinal.dump();
    EXPECT_TRUE(tenuFinal.value("numeroRecu", std::string()).starts_with("REC-2026-")) << tenuFinal.dump();
    const FraisDao frais(*run_->scope().read(databaseProvider));
    const std::optional<PaiementRow> local = run(frais.findPaiementById(paiement));
    ASSERT_TRUE(local);
    EXPECT_EQ(local->numeroRecu().toStdString(), tenuFinal.value("numeroRecu", std::string()));
    EXPECT_EQ(local->statut(), QStringLiteral("valide"));
}

INSTANTIATE_TEST_SUITE_P(EitherAccountFirst, DemoQueueOrder, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "AccountantFirst" : "CashierFirst"; });

} // namespace

namespace {

// Through the pages' notifier, as the journal validates: the validation is the accountant's.
TEST_F(DemoSharedStore, AValidationThroughThePageIsQueuedUnderTheAccountThatMadeIt) {
    demarrer(QStringLiteral("caissier@korvane.test"));
    ASSERT_TRUE(encaisser(QStringLiteral("eleve_lp_0014")).isSuccess());
    reseau->up = false;
    const auto eleve = run(run_->scope().read(obtenirEleveUseCaseProvider)->call(QStringLiteral("eleve_lp_0014")));
    ASSERT_TRUE(eleve.isSuccess());
    run(run_->scope().read(paiementFormProvider.notifier()).encaisser(paiementDemo(eleve.value(), 20000)));
    reseau->up = true;
    ASSERT_EQ(enFile().size(), 1u);
    const QString paiement = enFile()[0].entityId();

    ASSERT_NO_FATAL_FAILURE(changerDeCompte(QStringLiteral("comptable@korvane.test")));
    const QString comptable = run_->scope().read(currentUserProvider)->id;
    run(run_->scope().read(paiementFormProvider.notifier()).valider(paiement, comptable));
    ASSERT_EQ(enFile().size(), 2u);
    EXPECT_EQ(enFile()[1].authorId().value_or(QString()), comptable);
    // It waits behind the cashier's payment, which only her next sign-in here sends: the page names her.
    const PaiementFormState etat = run_->scope().read(paiementFormProvider);
    const auto* fait = std::get_if<PaiementFormSuccess>(&etat);
    ASSERT_TRUE(fait);
    EXPECT_EQ(fait->deferred, Deferral(true, QStringLiteral("Oumarou IDRISSA")));
}

} // namespace

namespace {

// The censor changes CE2 A offline and signs out; the head archives it online on the same
// computer. The archive waits behind the censor's change, which only her runs send: the page and
// the head's sync button say so and name her, instead of the next synchronisation.
TEST_F(DemoSharedStore, AnArchiveBehindTheCensorsChangeSaysItLeavesAfterHerNextSignIn) {
    demarrer(QStringLiteral("censeur@korvane.test"));
    const auto classes = run_->scope().read(classeRepositoryProvider);
    const auto lues = run(classes->rechercher({}));
    ASSERT_TRUE(lues.isSuccess()) << lues.failure()->message().toStdString();
    const auto ce2 = std::find_if(lues.value().begin(), lues.value().end(),
                                  [](const Classe& c) { return c.id == QLatin1String("cls_lp_ce2"); });
    ASSERT_NE(ce2, lues.value().end());
    Classe changee = *ce2;
    changee.effectifMax = 40;
    reseau->up = false;
    const auto horsLigne = run(classes->modifier(changee, false));
    reseau->up = true;
    ASSERT_TRUE(horsLigne.isSuccess()) << horsLigne.failure()->message().toStdString();
    ASSERT_TRUE(horsLigne.value().deferred);
    EXPECT_FALSE(horsLigne.value().deferred.behind) << "her own change waits for her own run";

    ASSERT_NO_FATAL_FAILURE(changerDeCompte(QStringLiteral("directeur@korvane.test")));
    app()->router()->go(AppRoutes::classes);
    ClassesListPage* page = nullptr;
    const auto ligne = [&] {
        page = affichee<ClassesListPage>();
        if (!page || page->etatCorps() != "liste")
            return -1;
        for (int r = 0; r < page->modele()->rowCount(); ++r)
            if (const Classe* c = page->modele()->classe(r); c && c->id == QLatin1String("cls_lp_ce2"))
                return r;
        return -1;
    };
    ASSERT_TRUE(spinUntil([&] { return ligne() >= 0; }, 30000));
    page->actionCarte(ligne(), "delete");
    ui::ConfirmDialog* dialogue = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<ui::ConfirmDialog*>(w); c && c->isVisible())
                return (dialogue = c) != nullptr;
        return false;
    }));
    QTest::mouseClick(dialogue->actionButton(), Qt::LeftButton);
    const QString attendu =
        QStringLiteral("Classe « CE2 A » archivée sur ce poste. Le serveur ne l'a pas reçu : l'archivage "
                       "partira après l'envoi "
                       "d'une modification de Zeinabou HAMANI faite sur ce poste, à sa prochaine connexion.");
    ASSERT_TRUE(spinUntil(
        [&] {
            auto* s = ui::currentSnackBar(app()->routerView());
            return s && s->text() == attendu;
        },
        30000))
        << (ui::currentSnackBar(app()->routerView())
                ? ui::currentSnackBar(app()->routerView())->text().toStdString()
                : std::string());
    ASSERT_EQ(enFile().size(), 2u);
    EXPECT_EQ(reponses("DELETE", "/classes/cls_lp_ce2", 204, "directeur@korvane.test"), 0);

    app()->router()->go(AppRoutes::dashboard);
    ASSERT_TRUE(spinUntil([&] { return affichee<DashboardPage>() != nullptr; }));
    SyncButton* bouton = affichee<DashboardPage>()->boutonSync();
    ASSERT_TRUE(spinUntil(
        [&] {
            return bouton->toolTip().contains(
                QStringLiteral("1 modification de ce compte partira après l'envoi d'une modification de "
                               "Zeinabou HAMANI faite "
                               "sur ce poste, à sa prochaine connexion."));
        },
        15000))
        << bouton->toolTip().toStdString();
    // The head's runs send nothing of it.
    run(run_->scope().read(syncEngineProvider)->synchronize());
    EXPECT_TRUE(service.school()
                    .findRecord(QStringLiteral("classes"), QStringLiteral("cls_lp_ce2"))
                    ->data.value("actif", false));
}

} // namespace
