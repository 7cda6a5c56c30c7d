// The student pages through the real client against the demonstration service, signed in as the
// director: the register of 486, a search, the class chip, a record with its parents, a status
// change the service keeps, and the alphabetical list reaching the print sink.

#include "demo_fixture.h"

#include "support/dashboard_fixture.h"

#include "support/fake_connectivity.h"

#include "core/core_providers.h"
#include "core/database/app_database.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/network/connectivity_service.h"
#include "core/widgets/eleve_card.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/classes/data/repositories/classe_repository_impl.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/eleves/data/datasources/eleve_local_data_source.h"
#include "features/eleves/data/datasources/eleve_remote_data_source.h"
#include "features/eleves/data/repositories/eleve_repository_impl.h"
#include "features/eleves/presentation/pages/eleve_form_page.h"
#include "core/sync/sync_engine.h"
#include "framework/ui/text_field.h"
#include "features/eleves/presentation/pages/eleve_detail_page.h"
#include "features/eleves/presentation/pages/eleves_list_page.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "features/eleves/presentation/widgets/choix_dialog.h"
#include "features/eleves/presentation/widgets/filtre_eleves_bar.h"
#include "framework/pdf/memory_print_sink.h"
#include "framework/state/provider_scope.h"
#include "sync_scope.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// Shows the student list, record and form over real repositories, a temporary database, a
// simulated network state and the demonstration service. The pages read and write through one
// provider scope, so a change made in one of them can be followed in the list, in the queue and,
// through a direct request, at the service. Printing goes to a sink in memory, where a test can
// read the job. Pages load in the background, so each step waits for a state of the page or of a
// provider before the next one begins. The pages must be destroyed before the scope they refer to.
class DemoElevesPages : public DemoFixture {
protected:
    DemoElevesPages() {
        // The fixture owns the client; the empty deleter keeps this shared pointer from destroying
        // it.
        shared = std::shared_ptr<ApiClient>(api.get(), [](ApiClient*) {});
        repository = std::make_shared<EleveRepositoryImpl>(
            std::make_shared<EleveRemoteDataSourceImpl>(shared),
            std::make_shared<EleveLocalDataSourceImpl>(db), connectivity, queue);
        // Both repositories write to the same store and queue, and anything else that asks for the
        // client gets the fixture's, already signed in by the test.
        scope = std::make_unique<state::ProviderScope>(std::vector<state::Override>{
            eleveRepositoryProvider.overrideWithValue(repository),
            classeRepositoryProvider.overrideWithValue(std::make_shared<ClasseRepositoryImpl>(
                std::make_shared<ClasseRemoteDataSourceImpl>(shared),
                std::make_shared<ClasseLocalDataSourceImpl>(db), connectivity, queue)),
            apiClientProvider.overrideWithValue(shared)});
    }
    // Pages and dialogs go while the scope still exists. The last events then run before the
    // database, the queue and the network state are released as members.
    ~DemoElevesPages() override {
        detail.reset();
        liste.reset();
        // The call returns a copy of the list, so deleting a widget does not disturb the loop.
        // This clears dialogs a test left open, which the next test could otherwise pick up.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w))
                delete w;
        scope.reset();
        repository.reset();
        drainEvents();
    }
    // Waits for a visible choice dialog among the application's windows. When none comes it
    // records a failure and returns null.
    static ChoixDialog* dialogue() {
        ChoixDialog* d = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* c = qobject_cast<ChoixDialog*>(w); c && c->isVisible())
                    return (d = c) != nullptr;
            return false;
        }));
        return d;
    }
    // Both conditions are needed: the provider may have its data before the page has passed from
    // loading to the list.
    bool listeChargee() { return scope->read(elevesListeProvider).isData() && liste->etatCorps() == "liste"; }

    QTemporaryDir dir;
    std::shared_ptr<ApiClient> shared;
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>([folder = dir.path()] { return folder; });
    std::shared_ptr<SyncQueueDao> queue = std::make_shared<SyncQueueDao>(*db);
    std::shared_ptr<FakeConnectivitySource> source = std::make_shared<FakeConnectivitySource>();
    std::shared_ptr<ConnectivityService> connectivity = std::make_shared<ConnectivityService>(source);
    std::shared_ptr<EleveRepositoryImpl> repository;
    std::shared_ptr<pdf::MemoryPrintSink> sink = std::make_shared<pdf::MemoryPrintSink>();
    // Redirects printing for as long as the fixture lives. It is built from the sink, so it must
    // be declared after it.
    pdf::ScopedPrintSink useSink{sink};
    std::unique_ptr<state::ProviderScope> scope;
    std::unique_ptr<ElevesListPage> liste;
    std::unique_ptr<EleveDetailPage> detail;
};

TEST_F(DemoElevesPages, TheDirectorBrowsesFiltersOpensChangesAndPrints) {
    signIn("directeur@korvane.test");
    liste = std::make_unique<ElevesListPage>(*scope);
    liste->resize(1280, 720);
    liste->show();
    ASSERT_TRUE(spinUntil([&] { return liste->compteur()->text() == "486 élèves trouvés"; }, 30000))
        << liste->compteur()->text().toStdString();

    // A family name narrows the list.
    const QString famille = liste->modele()->eleve(0).nom;
    QTest::keyClicks(liste->filtreBar()->searchField(), famille);
    ASSERT_TRUE(spinUntil([&] { return listeChargee() && liste->modele()->rowCount() < 486; }, 30000));
    EXPECT_GT(liste->modele()->rowCount(), 0);
    // The family name must be cleared, or it would go on narrowing the class filter tested next.
    QTest::mouseClick(liste->filtreBar()->effacerButton(), Qt::LeftButton);

    // The class chip lists the demo classes and filters by one.
    FiltreElevesBar* barre = liste->filtreBar();
    ASSERT_TRUE(spinUntil([&] { return barre->classeChip()->isVisible(); }, 30000));
    QComboBox* classes = barre->classeChip()->dropdown();
    // The entry at index 1 is used below, so the list needs at least two.
    ASSERT_GT(classes->count(), 1);
    classes->setCurrentIndex(1);
    // Qt sends activated only when a user chooses an entry, not on setCurrentIndex, so the signal
    // is sent by hand.
    emit classes->activated(1);
    // The filter must already hold a class here: the value is read without a check, straight after
    // the signal.
    const QString classeId = *scope->read(filtreElevesProvider).classeId;
    ASSERT_TRUE(spinUntil([&] { return listeChargee() && liste->modele()->rowCount() < 486; }, 30000));
    // An empty list would let the loop below pass without checking anything.
    ASSERT_GT(liste->modele()->rowCount(), 0);
    for (int r = 0; r < liste->modele()->rowCount(); ++r)
        EXPECT_EQ(liste->modele()->eleve(r).classeId, classeId);

    // A card opens the record with its parents.
    const Eleve eleve = liste->modele()->eleve(0);
    detail = std::make_unique<EleveDetailPage>(*scope, eleve.id);
    detail->show();
    ASSERT_TRUE(spinUntil([&] { return detail->etatCorps() == "fiche"; }, 30000));
    // The heading carries the number of parents: for two, the text sought is "Parents / Tuteurs
    // (2)".
    EXPECT_TRUE(detail->textes().contains(QStringLiteral("Parents / Tuteurs (") +
                                          QString::number(eleve.parents.size()) + QLatin1Char(')')));
    EXPECT_FALSE(eleve.parents.empty());
    detail.reset();

    // "Abandon" is kept by the service.
    liste->actionCarte(0, "archive");
    // The options follow the order of the statuses, and the fourth is "abandon".
    QTest::mouseClick(dialogue()->options()[3], Qt::LeftButton);
    // Looks the student up by id, since the row may have moved once the list is read again.
    ASSERT_TRUE(spinUntil(
        [&] {
            for (int r = 0; r < liste->modele()->rowCount(); ++r)
                if (liste->modele()->eleve(r).id == eleve.id)
                    return liste->modele()->eleve(r).statut == StatutEleve::abandon;
            return false;
        },
        30000));
    // The list could show the status from this computer alone; a direct request proves that the
    // service has it.
    const auto relu = run(client().get(QStringLiteral("/eleves/") + eleve.id));
    EXPECT_EQ(relu.data["statut"], "abandon");

    // The alphabetical list of the current year reaches the print sink.
    liste->imprimer("alpha");
    ChoixDialog* annees = dialogue();
    ASSERT_EQ(annees->options()[0]->text(), anneeCourante() + " (en cours)");
    QTest::mouseClick(annees->options()[0], Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !sink->printed.empty(); }, 30000));
    EXPECT_EQ(sink->printed[0].jobName, "Liste alphabétique des élèves " + anneeCourante());
}

// The head opens a student's record, then sets the student "transfere" from the list with no
// network (queued). Back online, the record and the form show the student as this computer holds
// it, the waiting status included; a change of the place of birth goes behind the status with it,
// and the next run leaves the service with both.
TEST_F(DemoElevesPages, AfterAnOfflineStatusChangeTheRecordAndTheFormStartFromTheWaitingChange) {
    const Json reponse = signIn("directeur@korvane.test");
    // The form saves under the signed-in head's establishment.
    User directeur;
    // The id and the establishment come from the service's answer, so the form and the client act
    // for the same person.
    directeur.id = QString::fromStdString(reponse["user"]["id"].get<std::string>());
    directeur.email = QStringLiteral("directeur@korvane.test");
    directeur.role = UserRole::directeurEtablissement;
    directeur.etablissementId = QString::fromStdString(reponse["user"]["etablissementId"].get<std::string>());
    // Replaces the fixture's scope, which has no override for authentication. This is done before
    // any page exists, as a page would keep a reference to the old one; the repository, store and
    // queue stay the same.
    scope = std::make_unique<state::ProviderScope>(std::vector<state::Override>{
        eleveRepositoryProvider.overrideWithValue(repository),
        classeRepositoryProvider.overrideWithValue(std::make_shared<ClasseRepositoryImpl>(
            std::make_shared<ClasseRemoteDataSourceImpl>(shared), std::make_shared<ClasseLocalDataSourceImpl>(db),
            connectivity, queue)),
        apiClientProvider.overrideWithValue(shared),
        authRepositoryProvider.overrideWithValue(std::make_shared<FakeAuthRepository>(directeur))});
    // Starts the session notifier; the current user is known only a little later.
    scope->read(authNotifierProvider);
    ASSERT_TRUE(spinUntil([&] { return scope->read(currentUserProvider).has_value(); }));
    liste = std::make_unique<ElevesListPage>(*scope);
    liste->resize(1280, 720);
    liste->show();
    ASSERT_TRUE(spinUntil([&] { return liste->compteur()->text() == "486 élèves trouvés"; }, 30000));
    // Finds the first student still "inscrit", so that moving to "transfere" is a real change. The
    // demo register must hold at least one.
    int rang = 0;
    while (liste->modele()->eleve(rang).statut != StatutEleve::inscrit)
        ++rang;
    const Eleve eleve = liste->modele()->eleve(rang);
    detail = std::make_unique<EleveDetailPage>(*scope, eleve.id);
    detail->show();
    ASSERT_TRUE(spinUntil([&] { return detail->etatCorps() == "fiche"; }, 30000));
    detail.reset();

    source->setOnline(false);
    liste->actionCarte(rang, "archive");
    // The index of the status serves as the index of the option, so the dialog has to list the
    // statuses in the order of the type.
    QTest::mouseClick(dialogue()->options()[StatutEleve(StatutEleve::transfere).index()], Qt::LeftButton);
    // A status change alone makes one entry; unlike a change from the form, it queues no parents.
    ASSERT_TRUE(spinUntil([&] { return run(queue->findPending()).size() == 1; }, 30000));
    source->setOnline(true);

    // A new page is built, so what it shows is read now and not left over from the first opening.
    detail = std::make_unique<EleveDetailPage>(*scope, eleve.id);
    detail->show();
    ASSERT_TRUE(spinUntil([&] { return detail->etatCorps() == "fiche"; }, 30000));
    EXPECT_TRUE(detail->textes().contains(QStringLiteral("Transféré"))) << detail->textes().join('|').toStdString();
    detail.reset();

    auto formulaire = std::make_unique<EleveFormPage>(*scope, eleve.id);
    formulaire->resize(1280, 720);
    formulaire->show();
    ASSERT_TRUE(spinUntil([&] { return formulaire->etatCorps() == "formulaire"; }, 30000));
    // The form sends the whole student. Had it started from the service's "inscrit", saving the
    // place of birth would have undone the waiting transfer.
    EXPECT_EQ(formulaire->statut()->currentText(), QStringLiteral("Transféré"));
    formulaire->champ("lieuNaissance")->edit()->setText("Tillabéri");
    QTest::mouseClick(formulaire->boutonSoumettre(), Qt::LeftButton);
    // The change waits behind the status, its parents behind it.
    const auto changesEleve = [&] {
        std::vector<SyncQueueRow> lignes;
        for (const SyncQueueRow& r : run(queue->findPending()))
            if (r.entityType() == QStringLiteral("eleve"))
                lignes.push_back(r);
        return lignes;
    };
    ASSERT_TRUE(spinUntil([&] { return changesEleve().size() == 2; }, 30000));
    formulaire.reset();
    // What remains beyond the two student entries is the parents: four entries in all mean two
    // parents.
    const std::size_t parents = run(queue->findPending()).size() - 2;
    const auto enFile = changesEleve();
    // Entries come in the order they were queued, so index 1 is the form's change. A missing
    // payload becomes an empty text, which fails to parse and stops the test.
    const Json modification = Json::parse(enFile[1].payload().value_or(QString()).toStdString());
    EXPECT_EQ(modification["statut"], "transfere");
    EXPECT_EQ(modification["lieuNaissance"], "Tillabéri");
    // The service still has the old status, which shows that the record and the form took
    // "Transféré" from this computer.
    EXPECT_EQ(run(client().get(QStringLiteral("/eleves/") + eleve.id)).data["statut"], "inscrit");

    SyncEngine engine(shared, connectivity, db, QStringLiteral("etab_lespalmiers"), std::chrono::hours(1));
    // The run must send all that waits: with two parents, four entries.
    EXPECT_EQ(run(engine.synchronize()).pushedCount, 2 + qint64(parents));
    run(engine.dispose());
    const auto auService = run(client().get(QStringLiteral("/eleves/") + eleve.id)).data;
    EXPECT_EQ(auService["statut"], "transfere");
    EXPECT_EQ(auService["lieuNaissance"], "Tillabéri");

    // The change settled, each opening of the record's page reads the record again.
    detail = std::make_unique<EleveDetailPage>(*scope, eleve.id);
    detail->show();
    ASSERT_TRUE(spinUntil([&] { return detail->textes().contains(QStringLiteral("Tillabéri")); }, 30000));
    detail.reset();
    // Starts from the service's own copy, so the place of birth is the only thing that changes.
    auto ailleurs = auService;
    ailleurs["lieuNaissance"] = "Dosso";
    // Sent around the repository, so the local store knows nothing of "Dosso" and only a new
    // reading can show it.
    ASSERT_EQ(run(client().put(QStringLiteral("/eleves/") + eleve.id, ailleurs)).statusCode, 200);
    detail = std::make_unique<EleveDetailPage>(*scope, eleve.id);
    detail->show();
    EXPECT_TRUE(spinUntil([&] { return detail->textes().contains(QStringLiteral("Dosso")); }, 30000))
        << detail->textes().join('|').toStdString();
}

TEST_F(DemoElevesPages, ASearchWithoutAccentsOrCaseFindsTheMaigaFamilyOnlineAndOffline) {
    signIn("directeur@korvane.test");
    liste = std::make_unique<ElevesListPage>(*scope);
    liste->resize(1280, 720);
    liste->show();
    ASSERT_TRUE(spinUntil([&] { return liste->compteur()->text() == "486 élèves trouvés"; }, 30000));

    // Sets a search and returns the ids found, in list order. It waits for the filter to hold the
    // new text as well as for the list, since the rows of the previous search would otherwise be
    // taken for the answer.
    auto chercher = [&](const QString& texte) {
        liste->filtreBar()->searchField()->setText(texte);
        EXPECT_TRUE(spinUntil(
            [&] { return listeChargee() && scope->read(filtreElevesProvider).recherche == texte; }, 30000));
        QStringList trouves;
        for (int r = 0; r < liste->modele()->rowCount(); ++r)
            trouves << liste->modele()->eleve(r).id;
        return trouves;
    };
    // This first result is the reference; the searches below must give the same ids in the same
    // order.
    const QStringList maiga = chercher("maiga");
    ASSERT_FALSE(maiga.isEmpty());
    // Comparing searches with each other would not show that they found the right people, so each
    // name is checked for "Maïga".
    for (int r = 0; r < liste->modele()->rowCount(); ++r) {
        const Eleve& e = liste->modele()->eleve(r);
        EXPECT_TRUE((e.nom + ' ' + e.prenoms).contains("Maïga", Qt::CaseInsensitive)) << e.nom.toStdString();
    }
    EXPECT_EQ(chercher("MAIGA"), maiga);
    EXPECT_EQ(chercher("Maïga"), maiga);

    // The same students from the local store alone.
    source->setOnline(false);
    // The last search was "Maïga", so this text changes the filter and makes the list search
    // again, now without the network.
    EXPECT_EQ(chercher("maiga"), maiga);
}

// The application's session over the service: who signs in decides what the providers hold.
class DemoSessionEleves : public DemoFixture {
protected:
    DemoSessionEleves() {
        shared = std::shared_ptr<ApiClient>(api.get(), [](ApiClient*) {});
        // Only the outer edges are replaced: tokens, client, folder, network source and the
        // session's user id. The repositories, the queue and the sign-in are those the providers
        // build themselves, so a change of user goes through the application's own path.
        scope = std::make_unique<state::ProviderScope>(std::vector<state::Override>{
            sessionUserIdProvider.overrideWith(sessionUserIdOverride),
            tokenStorageProvider.overrideWithValue(tokens), apiClientProvider.overrideWithValue(shared),
            documentsFolderProvider.overrideWithValue([folder = dir.path()] { return folder; }),
            connectivitySourceProvider.overrideWithValue(source)});
    }
    // The page refers to the scope and must go before it; waiting events run last.
    ~DemoSessionEleves() override {
        liste.reset();
        scope.reset();
        drainEvents();
    }
    // Signs in through the application's notifier, not just at the client, so the providers that
    // depend on the user follow. The check names the address when the sign-in fails.
    void seConnecter(const char* email) {
        run(scope->read(authNotifierProvider.notifier()).login(QString::fromLatin1(email), "demo2026"));
        ASSERT_TRUE(scope->read(currentUserProvider).has_value()) << email;
    }
    void ouvrirListe() {
        liste = std::make_unique<ElevesListPage>(*scope);
        liste->resize(1280, 720);
        liste->show();
    }

    QTemporaryDir dir;
    std::shared_ptr<ApiClient> shared;
    std::shared_ptr<FakeConnectivitySource> source = std::make_shared<FakeConnectivitySource>();
    std::unique_ptr<state::ProviderScope> scope;
    std::unique_ptr<ElevesListPage> liste;
};

TEST_F(DemoSessionEleves, AfterTheDirectorSignsOutTheParentSeesTheRefusalAndNoStudent) {
    seConnecter("directeur@korvane.test");
    ouvrirListe();
    ASSERT_TRUE(spinUntil([&] { return liste->compteur()->text() == "486 élèves trouvés"; }, 30000));
    QTest::keyClicks(liste->filtreBar()->searchField(), "Testeur");
    // Waits until the text has reached the filter: signing out earlier would leave nothing to
    // clear, and the checks at the end would prove nothing.
    ASSERT_TRUE(spinUntil([&] { return scope->read(filtreElevesProvider).recherche == "Testeur"; }));
    // A change still waiting in the queue.
    auto queue = scope->read(syncQueueDaoProvider);
    // The entry stands for no real student. Only its presence after the change of user matters.
    run(queue->enqueue(
        {.entityId = "eleve_x", .entityType = "eleve", .operation = "update", .payload = "{}"}));

    // The page is closed before the sign-out, while the scope lives on. What the parent then sees
    // depends on what the providers kept.
    liste.reset();
    run(scope->read(authNotifierProvider.notifier()).logout());
    seConnecter("parent@korvane.test");
    ouvrirListe();
    ASSERT_TRUE(spinUntil([&] { return liste->etatCorps() == "erreur"; }, 30000))
        << liste->etatCorps().toStdString();
    // The parent gets the service's refusal, not the director's students, which this computer's
    // store could still hold.
    EXPECT_EQ(liste->blocErreur()->message(), "Accès réservé au personnel de l'établissement.");
    EXPECT_EQ(liste->modele()->rowCount(), 0);
    // Both the field and the filter behind it must be back to nothing, or the parent would start
    // from the director's search.
    EXPECT_TRUE(liste->filtreBar()->searchField()->text().isEmpty());
    EXPECT_FALSE(scope->read(filtreElevesProvider).recherche.has_value());
    // The queue keeps what the previous user left to send.
    const auto enAttente = run(queue->findPending(10));
    // Exactly one entry, and the same one: signing out neither empties the queue nor adds to it.
    ASSERT_EQ(enAttente.size(), 1u);
    EXPECT_EQ(enAttente[0].entityId(), "eleve_x");
}

} // namespace
