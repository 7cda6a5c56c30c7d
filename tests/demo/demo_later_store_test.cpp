// The program over a store file that a later build left in the documents folder: it signs in
// against the demonstration service, says on each page and save that reads or writes the store
// that the folder belongs to the newer version, and never changes the file.

#include "demo_app_fixture.h"

#include "core/routing/app_routes.h"
#include "core/sync/sync_providers.h"
#include "core/widgets/bloc_erreur.h"
#include "core/widgets/page_parts.h"
#include "features/bulletins/presentation/pages/bulletins_hub_page.h"
#include "features/bulletins/presentation/pages/consultation_bulletin_page.h"
#include "features/bulletins/presentation/pages/matieres_page.h"
#include "features/bulletins/presentation/pages/periodes_page.h"
#include "features/bulletins/presentation/pages/saisie_notes_page.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "features/classes/presentation/pages/classes_list_page.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "features/dashboard/presentation/widgets/sync_button.h"
#include "features/eleves/presentation/pages/eleves_list_page.h"
#include "features/frais/caisse/presentation/pages/encaissement_page.h"
#include "features/frais/caisse/presentation/widgets/caisse_panes.h"
#include "features/frais/grilles/presentation/pages/grilles_liste_page.h"
#include "features/frais/hub/presentation/pages/frais_hub_page.h"
#include "features/frais/hub/presentation/widgets/frais_hub_widgets.h"
#include "features/frais/journal/presentation/pages/journal_caisse_page.h"
#include "features/frais/presentation/providers/frais_providers.h"

#include <QLineEdit>
#include <QPushButton>

#include <SQLiteCpp/Database.h>

#include <QFile>

using namespace korvane;
using namespace korvane::test;

namespace {

// Compared by equality throughout both tests, against repository failures, page refusals and the
// sync button's description. A change of wording in the program must be made here too.
const QString kPlusRecente = QStringLiteral("Ce dossier de données a été écrit par une version plus récente "
                                            "de KORVANE : ouvrez-le avec cette version.");

// Puts a store file in the fixture's folder before the program starts, then looks at the same file
// from outside the program. `laisserUneBasePlusRecente()` therefore has to run before
// `demarrer()`.
class DemoLaterStore : public DemoAppFixture {
protected:
    // The program and the test's own SQLite connections must name the same file, or the checks
    // would look at a store the program never opened.
    QString fichier() const { return dir.filePath(QStringLiteral("korvane.sqlite")); }
    // Reads the file whole, and gives an empty array when it cannot be opened. Two failed reads
    // would compare equal, so the test first asserts that the reference copy is not empty.
    QByteArray contenu() const {
        QFile f(fichier());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The store of a later build: this one's tables at version 6, without the queue's author
    // column and indexes, the read verdicts or the grades index, and one change of its own waiting.
    void laisserUneBasePlusRecente() {
        {
            // The program's own class makes the store, so the tables are really this build's
            // before they are altered. The inner block ends its life before the raw connection
            // opens the same file.
            AppDatabase db([d = dir.path()] { return d; });
            // Waiting for one statement makes sure the store was opened, and its file made, before
            // it is closed again.
            run(db.execute(QStringLiteral("SELECT 1")));
            db.close();
        }
        // Without OPEN_CREATE a missing file throws here, instead of giving an empty store that
        // would hide a failed first step.
        SQLite::Database raw(fichier().toStdString(), SQLite::OPEN_READWRITE);
        // SQLite refuses to drop a column that an index still uses, so the indexes go before
        // `author_id`.
        for (const char* index : {"sync_queue_record", "sync_queue_author", "sync_queue_status"})
            raw.exec(std::string("DROP INDEX ") + index);
        raw.exec("ALTER TABLE sync_queue DROP COLUMN author_id");
        // This table and the index dropped next serve as witnesses: if the program prepared its
        // usual schema on opening, they would come back, and the first test looks for both at the
        // end.
        raw.exec("DROP TABLE read_verdicts");
        raw.exec("DROP INDEX notes_affectation_periode");
        // A change waiting in the queue gives the synchronisation something to send if it read the
        // store all the same. The first test expects no answered push.
        raw.exec("INSERT INTO sync_queue (entity_type, entity_id, operation, payload, timestamp) "
                 "VALUES ('paiement', 'pmt_futur', 'create', '{}', 1767225600000)");
        // SQLite keeps this number in the file's header for the application's own use. The raw
        // connection closes when the function returns, so `contenu()` then reads a finished file
        // with no journal left beside it.
        raw.exec("PRAGMA user_version = 6");
    }
    // Both the method and the path must match exactly. Each match adds 1 and each other entry 0,
    // so a result of 0 means that no such request was answered.
    int reponses(const char* method, const char* path) const {
        int n = 0;
        for (const Answered& a : answered)
            n += a.method == QLatin1String(method) && a.path == QLatin1String(path);
        return n;
    }
    QString message(const FailurePtr& failure) const { return failure ? failure->message() : QString(); }
    // The page shown once the router opened `location`; null if another page stays.
    template <typename P> P* opened(const QString& location) {
        // The cast is tried again at each turn of the event loop, because the page may change
        // after `go()` returns. On a timeout the last cast has left null, which is why the callers
        // assert the result before using it.
        app()->router()->go(location);
        P* page = nullptr;
        spinUntil([&] { return (page = qobject_cast<P*>(app()->routerView()->currentPage())) != nullptr; });
        return page;
    }
};

} // namespace

// Reads the cash journal, tries a payment and a grade save with and without network, runs a
// synchronisation, then stops the program and compares the file with its first state.
TEST_F(DemoLaterStore, TheFileIsNeverWrittenAndEachReadOrSaveOfTheStoreSaysWhy) {
    laisserUneBasePlusRecente();
    // Taken before the program starts, so that a write made during the start or the sign-in is
    // caught as well.
    const QByteArray avant = contenu();
    ASSERT_FALSE(avant.isEmpty());

    demarrer(QStringLiteral("caissier@korvane.test"));

    app()->router()->go(AppRoutes::fraisJournal);
    JournalCaissePage* journal = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (journal = qobject_cast<JournalCaissePage*>(app()->routerView()->currentPage())) != nullptr;
    }));
    // The refusal appears only once the page's read has failed, hence the wait. On a timeout the
    // state and text of the page's body are printed, to show what it displayed instead.
    EXPECT_TRUE(spinUntil([&] { return refusalShown(journal->refus(), QStringLiteral("warning"), kPlusRecente); },
                          15000))
        << journal->etatCorps().toStdString() << " " << journal->texteCorps().toStdString();
    // The statistics bar must not have been built at all, while the button below exists and is
    // only hidden.
    EXPECT_EQ(journal->barreStats(), nullptr);
    EXPECT_FALSE(journal->boutonEncaisser()->isVisible());

    // This reference belongs to `run_`, so it must not be used after `run_.reset()` further down.
    state::ProviderScope& scope = run_->scope();
    Eleve eleve;
    eleve.id = QStringLiteral("eleve_lp_0014");
    eleve.classeId = QStringLiteral("cls_lp_6a");
    Note note;
    note.id = QStringLiteral("note_futur");
    note.eleveId = eleve.id;
    note.matiereClasseId = QStringLiteral("mc_lp_6a_math");
    note.periodeId = QStringLiteral("per_lp_t1");
    note.valeur = 14;
    // Both saves must fail with the same message whatever the network. Online, a save that went
    // straight to the service without the store would show in the counts of POST requests below.
    for (const bool enLigne : {true, false}) {
        SCOPED_TRACE(enLigne ? "online" : "offline");
        reseau->up = enLigne;
        const auto paiement =
            run(scope.read(fraisRepositoryProvider)->enregistrerPaiement(paiementDemo(eleve, 20000)));
        ASSERT_TRUE(paiement.isFailure());
        EXPECT_EQ(paiement.failure()->message(), kPlusRecente);
        const auto notes = run(scope.read(bulletinsRepositoryProvider)->enregistrerNotesEnLot({note}));
        ASSERT_TRUE(notes.isFailure());
        EXPECT_EQ(notes.failure()->message(), kPlusRecente);
    }
    // The network is back, so being offline cannot be the reason why nothing is sent. `settle`
    // keeps a failure as a value instead of throwing it; the outcome is dropped, since only the
    // requests and the file are judged.
    reseau->up = true;
    static_cast<void>(run(async::settle(scope.read(syncEngineProvider)->synchronize())));

    // Nothing was sent for the store, and the file is as the later build left it.
    EXPECT_EQ(reponses("POST", "/frais/paiements"), 0);
    EXPECT_EQ(reponses("POST", "/notes/lot"), 0);
    // The row waiting in the queue since the file was prepared is what a push would have carried.
    EXPECT_EQ(reponses("POST", "/sync/push"), 0);
    // The program is stopped and destroyed before the comparison, so whatever it does to the store
    // while closing is covered too.
    run_->finish(std::chrono::seconds(5));
    run_.reset();
    // Comparing bytes also catches changes that no query below would show, such as a rewritten
    // header or a rebuilt page.
    EXPECT_EQ(contenu(), avant);
    // Nothing beside it either: the later build left it in write-ahead mode, whose journal and
    // shared memory an ordinary opening would make.
    EXPECT_FALSE(QFile::exists(fichier() + QStringLiteral("-wal")));
    EXPECT_FALSE(QFile::exists(fichier() + QStringLiteral("-shm")));
    // Opened only after the checks on the two side files: even a read-only connection can make
    // them when the database is in write-ahead mode.
    SQLite::Database raw(fichier().toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(raw.execAndGet("PRAGMA user_version").getInt(), 6);
    EXPECT_EQ(raw.execAndGet("SELECT COUNT(*) FROM pragma_table_info('sync_queue') WHERE name = 'author_id'")
                  .getInt(),
              0);
    EXPECT_EQ(raw.execAndGet("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('read_verdicts', "
                             "'notes_affectation_periode')")
                  .getInt(),
              0);
    // The grade was offered twice, online and offline; neither attempt may have left a row.
    EXPECT_EQ(raw.execAndGet("SELECT COUNT(*) FROM notes").getInt(), 0);
}

// Every page that reads the store says why it shows nothing, with the warning sign, and offers to
// create nothing it could not read; the sign-in's run failed for the same reason, and the sync
// button says so at once.
TEST_F(DemoLaterStore, EveryPageThatReadsTheStoreSaysWhyAndOffersToCreateNothing) {
    // The file must be in place before the sign-in, whose own synchronisation is the one that the
    // button reports on.
    laisserUneBasePlusRecente();
    demarrer(QStringLiteral("directeur@korvane.test"));
    // Checks the sign and the exact message together, for the pages that show their refusal in a
    // `MessageView`.
    const auto refusVisible = [](const page_parts::MessageView* vue) {
        return refusalShown(vue, QStringLiteral("warning"), kPlusRecente);
    };

    // No navigation comes first: the dashboard is expected to be the page on which the sign-in
    // ends.
    auto* tableau = qobject_cast<DashboardPage*>(app()->routerView()->currentPage());
    ASSERT_TRUE(tableau);
    SyncButton* sync = tableau->boutonSync();
    // Nothing in this test starts a synchronisation, so the error can only come from a run that
    // the program began by itself.
    EXPECT_TRUE(spinUntil([&] { return sync->status() == SyncStatus::error; }, 15000))
        << sync->toolTip().toStdString();
    EXPECT_EQ(sync->accessibleName(), "Erreur de synchronisation");
    // The accessible name only says that the synchronisation failed; the reason has to be in the
    // description.
    EXPECT_EQ(sync->accessibleDescription(), kPlusRecente);

    auto* hub = opened<BulletinsHubPage>(AppRoutes::bulletins);
    ASSERT_TRUE(hub);
    EXPECT_TRUE(spinUntil([&] { return hub->etatPeriodes() == "refus"; }, 15000))
        << hub->etatPeriodes().toStdString();
    EXPECT_TRUE(refusVisible(hub->refus()));
    // The refusal alone is not enough: a visible button would invite the user to add to periods
    // that could not be read.
    EXPECT_FALSE(hub->boutonCreer()->isVisible());

    // Both pages are reached through their common type `ManagementListPage`, so one set of checks
    // serves for the two.
    for (const QString& location : {AppRoutes::bulletinsPeriodes, AppRoutes::bulletinsMatieres}) {
        SCOPED_TRACE(location.toStdString());
        auto* liste = opened<ManagementListPage>(location);
        ASSERT_TRUE(liste);
        EXPECT_TRUE(spinUntil([&] { return liste->etatCorps() == "refus"; }, 15000))
            << liste->etatCorps().toStdString();
        EXPECT_EQ(liste->texteRefus(), kPlusRecente);
        EXPECT_FALSE(liste->boutonAjouter()->isVisible());
    }

    auto* saisie = opened<SaisieNotesPage>(AppRoutes::bulletinsSaisieNotes);
    ASSERT_TRUE(saisie);
    EXPECT_TRUE(spinUntil([&] { return refusVisible(saisie->refus()); }, 15000));
    auto* consultation = opened<ConsultationBulletinPage>(AppRoutes::bulletinsConsultation);
    ASSERT_TRUE(consultation);
    EXPECT_TRUE(spinUntil([&] { return refusVisible(consultation->refus()); }, 15000));

    auto* frais = opened<FraisHubPage>(AppRoutes::frais);
    ASSERT_TRUE(frais);
    EXPECT_TRUE(spinUntil([&] { return refusVisible(frais->refus()); }, 15000));
    // The figures' widget exists but must stay hidden, so that a failed read is not taken for an
    // empty cash desk.
    EXPECT_FALSE(frais->stats()->isVisible());

    auto* caisse = opened<EncaissementPage>(AppRoutes::fraisEncaissement);
    ASSERT_TRUE(caisse);
    // Before the two characters a search needs: no search could use them.
    for (const QString& saisie : {QString(), QStringLiteral("A")}) {
        // An empty field and a single letter start no search, yet the refusal must already show,
        // so that nobody types a name for nothing.
        caisse->recherche()->champ()->setText(saisie);
        EXPECT_TRUE(spinUntil([&] { return caisse->recherche()->etat() == "refus"; }, 15000))
            << caisse->recherche()->etat().toStdString();
        EXPECT_EQ(caisse->recherche()->message(), kPlusRecente);
    }
    // Long enough for a real search, which must end in the same refusal and not in a list without
    // results.
    caisse->recherche()->champ()->setText(QStringLiteral("ABARCHI"));
    EXPECT_TRUE(spinUntil([&] { return caisse->recherche()->etat() == "refus"; }, 15000))
        << caisse->recherche()->etat().toStdString() << " " << caisse->recherche()->message().toStdString();
    EXPECT_EQ(caisse->recherche()->message(), kPlusRecente);

    auto* grilles = opened<GrillesListePage>(AppRoutes::fraisGrilles);
    ASSERT_TRUE(grilles);
    EXPECT_TRUE(spinUntil([&] { return grilles->etatCorps() == "refus"; }, 15000))
        << grilles->etatCorps().toStdString();
    EXPECT_TRUE(refusVisible(grilles->refus()));
    EXPECT_FALSE(grilles->boutonNouvelle()->isVisible());

    auto* eleves = opened<ElevesListPage>(AppRoutes::inscriptions);
    ASSERT_TRUE(eleves);
    // This page and the classes page show errors in a block of another type than `MessageView`,
    // hence another helper for the same sign and message.
    EXPECT_TRUE(spinUntil(
        [&] { return blockShowsRefusal(eleves->blocErreur(), QStringLiteral("warning"), kPlusRecente); },
        15000));
    EXPECT_FALSE(eleves->boutonInscrire()->isVisible());
    auto* classes = opened<ClassesListPage>(AppRoutes::classes);

    ASSERT_TRUE(classes);
    EXPECT_TRUE(spinUntil(
        [&] { return blockShowsRefusal(classes->blocErreur(), QStringLiteral("warning"), kPlusRecente); },
        15000));
    EXPECT_FALSE(classes->boutonNouvelleClasse()->isVisible());
}
