// The program over a store file that a later build left in the documents folder: it signs in
// against the demonstration service, says on each page and save that reads or writes the store
// that the folder belongs to the newer version, and never changes the file.

#include "demo_app_fixture.h"

#include "core/routing/app_routes.h"
#include "core/sync/sync_providers.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "features/frais/journal/presentation/pages/journal_caisse_page.h"
#include "features/frais/presentation/providers/frais_providers.h"

#include <SQLiteCpp/Database.h>

#include <QFile>

using namespace korvane;
using namespace korvane::test;

namespace {

const QString kPlusRecente = QStringLiteral("Ce dossier de données a été écrit par une version plus récente "
                                            "de KORVANE : ouvrez-le avec cette version.");

class DemoLaterStore : public DemoAppFixture {
protected:
    QString fichier() const { return dir.filePath(QStringLiteral("korvane.sqlite")); }
    QByteArray contenu() const {
        QFile f(fichier());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The store of a later build: this one's tables at version 6, without the queue's author
    // column and indexes, the read verdicts or the grades index, and one change of its own waiting.
    void laisserUneBasePlusRecente() {
        {
            AppDatabase db([d = dir.path()] { return d; });
            run(db.execute(QStringLiteral("SELECT 1")));
            db.close();
        }
        SQLite::Database raw(fichier().toStdString(), SQLite::OPEN_READWRITE);
        for (const char* index : {"sync_queue_record", "sync_queue_author", "sync_queue_status"})
            raw.exec(std::string("DROP INDEX ") + index);
        raw.exec("ALTER TABLE sync_queue DROP COLUMN author_id");
        raw.exec("DROP TABLE read_verdicts");
        raw.exec("DROP INDEX notes_affectation_periode");
        raw.exec("INSERT INTO sync_queue (entity_type, entity_id, operation, payload, timestamp) "
                 "VALUES ('paiement', 'pmt_futur', 'create', '{}', 1767225600000)");
        raw.exec("PRAGMA user_version = 6");
    }
    int reponses(const char* method, const char* path) const {
        int n = 0;
        for (const Answered& a : answered)
            n += a.method == QLatin1String(method) && a.path == QLatin1String(path);
        return n;
    }
    QString message(const FailurePtr& failure) const { return failure ? failure->message() : QString(); }
};

} // namespace

TEST_F(DemoLaterStore, TheFileIsNeverWrittenAndEachReadOrSaveOfTheStoreSaysWhy) {
    laisserUneBasePlusRecente();
    const QByteArray avant = contenu();
    ASSERT_FALSE(avant.isEmpty());

    demarrer(QStringLiteral("caissier@korvane.test"));

    app()->router()->go(AppRoutes::fraisJournal);
    JournalCaissePage* journal = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (journal = qobject_cast<JournalCaissePage*>(app()->routerView()->currentPage())) != nullptr;
    }));
    EXPECT_TRUE(spinUntil([&] { return journal->texteCorps() == kPlusRecente; }, 15000))
        << journal->etatCorps().toStdString() << " " << journal->texteCorps().toStdString();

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
    reseau->up = true;
    static_cast<void>(run(async::settle(scope.read(syncEngineProvider)->synchronize())));

    // Nothing was sent for the store, and the file is as the later build left it.
    EXPECT_EQ(reponses("POST", "/frais/paiements"), 0);
    EXPECT_EQ(reponses("POST", "/notes/lot"), 0);
    EXPECT_EQ(reponses("POST", "/sync/push"), 0);
    run_->finish(std::chrono::seconds(5));
    run_.reset();
    EXPECT_EQ(contenu(), avant);
    SQLite::Database raw(fichier().toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(raw.execAndGet("PRAGMA user_version").getInt(), 6);
    EXPECT_EQ(raw.execAndGet("SELECT COUNT(*) FROM pragma_table_info('sync_queue') WHERE name = 'author_id'")
                  .getInt(),
              0);
    EXPECT_EQ(raw.execAndGet("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('read_verdicts', "
                             "'notes_affectation_periode')")
                  .getInt(),
              0);
    EXPECT_EQ(raw.execAndGet("SELECT COUNT(*) FROM notes").getInt(), 0);
}
