// The student form, offscreen, through the real client against the demonstration service: an
// enrolment numbered by the service, a change of a parent's telephone and a quick class.

#include "demo_fixture.h"

#include "support/dashboard_fixture.h"
#include "support/fake_connectivity.h"

#include "core/database/app_database.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/network/connectivity_service.h"
#include "core/sync/sync_engine.h"
#include "features/classes/data/repositories/classe_repository_impl.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/eleves/data/datasources/eleve_local_data_source.h"
#include "features/eleves/data/datasources/eleve_remote_data_source.h"
#include "features/eleves/data/repositories/eleve_repository_impl.h"
#include "features/eleves/presentation/pages/eleve_form_page.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "features/eleves/presentation/widgets/nouvelle_classe_dialog.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/date_picker_dialog.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text_field.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace korvane;
using namespace korvane::test;

namespace {

// Drives the student form over real repositories, with a database in a temporary folder, a
// simulated network state and the demonstration service. What the form submits goes through the
// overridden providers to the repository, then to the service or, when that cannot be reached, to
// the store and its queue. The tests check the outcome in the snack bar, in the database and
// queue, and by asking the service directly. Each test calls connecter() before ouvrir(), and each
// call of ouvrir() replaces the page before it.
class DemoFormulaireEleve : public DemoFixture {
protected:
    DemoFormulaireEleve() {
        // Shares the fixture's client without owning it, so releasing the last copy deletes
        // nothing.
        shared = std::shared_ptr<ApiClient>(api.get(), [](ApiClient*) {});
        repository = std::make_shared<EleveRepositoryImpl>(
            std::make_shared<EleveRemoteDataSourceImpl>(shared),
            std::make_shared<EleveLocalDataSourceImpl>(db), connectivity, queue);
        // Students and classes get the same database, network state and queue, so whatever either
        // leaves to send ends up in one place. The scope comes after the repository because an
        // override captures it.
        scope = std::make_unique<state::ProviderScope>(std::vector<state::Override>{
            eleveRepositoryProvider.overrideWith(
                [r = repository](state::Ref&) -> std::shared_ptr<EleveRepository> { return r; }),
            classeRepositoryProvider.overrideWithValue(std::make_shared<ClasseRepositoryImpl>(
                std::make_shared<ClasseRemoteDataSourceImpl>(shared), std::make_shared<ClasseLocalDataSourceImpl>(db),
                connectivity, queue)),
            authRepositoryProvider.overrideWithValue(auth),
        });
    }
    // The page refers to the scope, so it goes first, then the scope, then the repository. Events
    // still waiting are run while the database and the queue, released only after this body, still
    // exist.
    ~DemoFormulaireEleve() override {
        hote.reset();
        scope.reset();
        repository.reset();
        drainEvents();
    }

    // Signs in twice over: at the service, for the client's requests, and in the fake
    // authentication repository, for the providers. Both must name the same user and
    // establishment, so the ids are taken from the service's answer.
    void connecter() {
        const Json reponse = signIn("directeur@korvane.test");
        User u;
        u.id = QString::fromStdString(reponse["user"]["id"].get<std::string>());
        u.email = QStringLiteral("directeur@korvane.test");
        u.role = UserRole::directeurEtablissement;
        u.etablissementId = QString::fromStdString(reponse["user"]["etablissementId"].get<std::string>());
        auth->session = u;
        // Read for its effect: this starts the notifier, which needs the session set just above.
        // The user appears later, hence the wait.
        scope->read(authNotifierProvider);
        ASSERT_TRUE(spinUntil([&] { return scope->read(currentUserProvider).has_value(); }));
    }
    // Without an id the form enrols a new student; with one it changes that student. The former
    // host is destroyed first, so searches under the host cannot find an old page or dialog.
    EleveFormPage* ouvrir(std::optional<QString> id = std::nullopt) {
        hote.reset();
        drainEvents();
        hote = std::make_unique<QWidget>();
        hote->resize(1280, 720);
        auto* colonne = new QVBoxLayout(hote.get());
        page = new EleveFormPage(*scope, std::move(id), hote.get());
        colonne->addWidget(page);
        hote->show();
        // The form can be displayed before its classes have arrived; more than one entry in the
        // list shows that they have. EXPECT is used because ASSERT cannot leave a function that
        // returns a value.
        EXPECT_TRUE(
            spinUntil([&] { return page->etatCorps() == "formulaire" && page->classe()->count() > 1; }));
        return page;
    }
    // Gives an empty text when no snack bar is shown, so the waits can call it at any moment.
    QString snack() const {
        auto* s = ui::currentSnackBar(hote.get());
        return s ? s->text() : QString();
    }
    // A failed search gives an empty list, which then fails the size check of the caller.
    std::vector<Eleve> tous() {
        const auto r = run(repository->rechercher({}));
        return r.valueOrNull().value_or(std::vector<Eleve>{});
    }

    // Declared before the database so that the folder is removed after the database member is
    // released.
    QTemporaryDir dir;
    std::shared_ptr<ApiClient> shared;
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>([folder = dir.path()] { return folder; });
    std::shared_ptr<SyncQueueDao> queue = std::make_shared<SyncQueueDao>(*db);
    std::shared_ptr<FakeConnectivitySource> source = std::make_shared<FakeConnectivitySource>();
    std::shared_ptr<ConnectivityService> connectivity = std::make_shared<ConnectivityService>(source);
    std::shared_ptr<EleveRepositoryImpl> repository;
    std::shared_ptr<FakeAuthRepository> auth = std::make_shared<FakeAuthRepository>();
    std::unique_ptr<state::ProviderScope> scope;
    std::unique_ptr<QWidget> hote;
    // Belongs to the host widget and is valid only as long as the host; ouvrir() sets it again
    // each time.
    EleveFormPage* page = nullptr;
};

} // namespace

TEST_F(DemoFormulaireEleve, EnrolsChangesATelephoneAndCreatesAQuickClass) {
    connecter();
    ouvrir();
    page->champ("nom")->edit()->setText("Zakari");
    page->champ("prenoms")->edit()->setText("Ramatou");
    page->champ("lieuNaissance")->edit()->setText("Maradi");
    QTest::mouseClick(page->boutonDateNaissance(), Qt::LeftButton);
    ui::DatePickerDialog* d = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (d = hote->findChild<ui::DatePickerDialog*>()) && d->isVisible(); }));
    // Choosing a day in the calendar is not enough: the date is handed to the form by the OK
    // button.
    d->calendar()->setSelectedDate(QDate(2013, 3, 12));
    QTest::mouseClick(d->okButton(), Qt::LeftButton);
    auto* s = page->sections().front();
    s->champ("nom")->edit()->setText("Zakari");
    s->champ("prenoms")->edit()->setText("Issoufou");
    s->champ("telephone")->edit()->setText("96 11 22 33");
    QTest::mouseClick(page->boutonSoumettre(), Qt::LeftButton);
    // Only the beginning can be awaited, as the number at the end is chosen by the service.
    ASSERT_TRUE(
        spinUntil([&] { return snack().startsWith("Élève inscrit avec succès — matricule "); }, 10000))
        << snack().toStdString();
    // Takes all that follows the first "matricule ": a message ending in "matricule A1" gives
    // "A1".
    const QString matricule = snack().section(QStringLiteral("matricule "), 1);
    EXPECT_FALSE(matricule.isEmpty());
    const auto liste = tous();
    // The demo register holds 486 students, and this enrolment makes 487.
    EXPECT_EQ(liste.size(), 487u);
    const auto inscrit =
        std::find_if(liste.begin(), liste.end(), [&](const Eleve& e) { return e.matricule == matricule; });
    ASSERT_NE(inscrit, liste.end());
    EXPECT_EQ(inscrit->nom, "Zakari");

    // A change of the parent's telephone, held by the service.
    ouvrir(inscrit->id);
    // The single parent entered at enrolment must come back as a single section; it also guards
    // the call to front() below.
    ASSERT_EQ(page->sections().size(), 1u);
    page->sections().front()->champ("telephone")->edit()->setText("97445566");
    QTest::mouseClick(page->boutonSoumettre(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return snack() == "Modifications enregistrées"; }, 10000))
        << snack().toStdString();
    // Asks the service directly, past the repository, so a value held only on this computer could
    // not satisfy the check.
    const auto relu = run(client().get("/eleves/" + inscrit->id));
    EXPECT_EQ(relu.data["parents"][0]["telephone"], "97445566");

    // A quick class from the form: selected, and listed by the service.
    ouvrir();
    QTest::mouseClick(page->boutonNouvelleClasse(), Qt::LeftButton);
    NouvelleClasseDialog* dialogue = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (dialogue = hote->findChild<NouvelleClasseDialog*>()) && dialogue->isVisible(); }));
    dialogue->nom()->edit()->setText("6e Z");
    QTest::mouseClick(dialogue->boutonCreer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return page->classeChoisie().has_value(); }, 10000))
        << (ui::currentSnackBar(dialogue) ? ui::currentSnackBar(dialogue)->text().toStdString() : "");
    const QString id = *page->classeChoisie();
    // Beyond the form's own choice, the list must hold the new class and stand on it.
    ASSERT_TRUE(spinUntil([&] { return page->classe()->currentData().toString() == id; }, 10000));
    const auto classes = run(client().get("/classes"));
    EXPECT_TRUE(std::any_of(classes.data.begin(), classes.data.end(), [&](const Json& c) {
        return c["id"] == id.toStdString() && c["nom"] == "6e Z";
    }));
}

// The service stopped, the network up: a change of the place of birth and a status change are
// kept on this computer with their queue entries and told as sent later; the service back, a run
// sends both. A status change the service refuses puts the store back.
TEST_F(DemoFormulaireEleve, AStudentChangedWhileTheServiceIsStoppedIsSentByTheNextRun) {
    connecter();
    const QString id = QStringLiteral("eleve_lp_0014");
    // Opened while the service still answers, so the form is filled before the stop.
    ouvrir(id);
    // Kept because the client goes on using this address: the service must come back on the same
    // port to be found again.
    const quint16 port = service().port();
    // The simulated network stays up, so the change meets a failed request, not a known absence of
    // network.
    service().stop();
    page->champ("lieuNaissance")->edit()->setText("Agadez");
    QTest::mouseClick(page->boutonSoumettre(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return snack().startsWith("Modifications"); }, 10000))
        << snack().toStdString();
    EXPECT_EQ(snack(),
              "Modifications enregistrées sur ce poste. Le serveur ne les a pas reçues : elles seront "
              "envoyées à la prochaine synchronisation.");
    // A change kept for later is a success marked deferred, unlike the refusal at the end of this
    // test, which is a failure.
    const auto abandon = run(repository->archiver(id, StatutEleve::abandon));
    ASSERT_FALSE(abandon.isFailure()) << abandon.failure()->message().toStdString();
    EXPECT_TRUE(abandon.value().deferred);
    const auto stocke =
        run(db->query(QStringLiteral("SELECT lieu_naissance, statut FROM eleves WHERE id = ?"), {id}));
    ASSERT_EQ(stocke.size(), 1u);
    EXPECT_EQ(stocke[0].at(0).text(), "Agadez");
    EXPECT_EQ(stocke[0].at(1).text(), "abandon");
    // The change with the student's parents behind it, then the status.
    const auto enFile = run(queue->findPending());
    std::vector<QString> types;
    for (const SyncQueueRow& r : enFile)
        types.push_back(r.entityType());
    // The number of parents comes from the demo data, so it is counted instead of fixed. With one
    // parent the expected order is eleve, parent, eleve.
    const std::size_t parents = std::count(types.begin(), types.end(), QStringLiteral("parent"));
    ASSERT_GE(parents, 1u);
    std::vector<QString> attendus{QStringLiteral("eleve")};
    attendus.insert(attendus.end(), parents, QStringLiteral("parent"));
    attendus.push_back(QStringLiteral("eleve"));
    EXPECT_EQ(types, attendus);

    ASSERT_EQ(service().listen(port), port);
    SyncEngine engine(shared, connectivity, db, QStringLiteral("etab_lespalmiers"), std::chrono::hours(1));
    // Two student entries and one for each parent: three sent for a student with one parent.
    EXPECT_EQ(run(engine.synchronize()).pushedCount, 2 + qint64(parents));
    run(engine.dispose());
    EXPECT_TRUE(run(queue->findPending()).empty());
    const auto auService = run(client().get("/eleves/" + id)).data;
    EXPECT_EQ(auService["lieuNaissance"], "Agadez");
    EXPECT_EQ(auService["statut"], "abandon");

    // The teacher may not change students: the refused status goes back in the store.
    signIn("enseignant@korvane.test");
    // The service answers this time, and says no. Nothing is put off: the result is a failure and
    // no entry may stay to be sent again.
    const auto refuse = run(repository->archiver(id, StatutEleve::transfere));
    ASSERT_TRUE(refuse.isFailure());
    // The store returns to "abandon", the status it held just before the refused change.
    EXPECT_EQ(run(db->query(QStringLiteral("SELECT statut FROM eleves WHERE id = ?"), {id}))[0].at(0).text(),
              "abandon");
    EXPECT_TRUE(run(queue->findPending()).empty());
}

