#include "core/database/app_database.h"

#include "core/database/daos/bulletins_dao.h"
#include "core/database/daos/known_accounts_dao.h"
#include "core/database/store_file.h"
#include "core/utils/app_logger.h"
#include "core/utils/search_text.h"
#include "framework/sql/owner_folder.h"

#include <SQLiteCpp/Database.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korvane {

const std::vector<const sql::TableInfo*>& AppDatabase::allTables() {
    static const std::vector<const sql::TableInfo*> tables{
        &UsersTable::info(),
        &EtablissementsTable::info(),
        &SyncQueueTable::info(),
        &AuditLogsTable::info(),
        &ElevesTable::info(),
        &ParentsTable::info(),
        &ParentsElevesTable::info(),
        &ClassesTable::info(),
        &GrillesTarifairesTable::info(),
        &GrillesLignesTable::info(),
        &BoursesRemisesTable::info(),
        &PaiementsTable::info(),
        &ImputationsPaiementsTable::info(),
        &MatieresTable::info(),
        &MatieresClassesTable::info(),
        &PeriodesEvaluationTable::info(),
        &NotesTable::info(),
        &SyncMetadataTable::info(),
    };
    return tables;
}

namespace {

void create(sql::Connection& c, std::initializer_list<const sql::TableInfo*> tables) {
    for (const sql::TableInfo* t : tables)
        c.execute(t->createTableSql());
}

// Adds `column` to a queue that lacks it (`definition`: its type and constraints); gives whether it
// did.
bool addQueueColumn(sql::Connection& c, const QString& column, const QString& definition) {
    const sql::SqlValue missing =
        c.queryValue(QStringLiteral("SELECT (SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                                    "name = 'sync_queue') - (SELECT COUNT(*) FROM "
                                    "pragma_table_info('sync_queue') WHERE name = ?)"),
                     {column});
    if (!missing.isInteger() || missing.integer() != 1)
        return false;
    c.execute(QStringLiteral("ALTER TABLE \"sync_queue\" ADD COLUMN \"%1\" %2").arg(column, definition));
    return true;
}

// A queue of the earlier shape said a row's state in four columns (status, refused, settled,
// refusal_seen); today's says it in status alone (SyncQueueDao::RowState). Each row keeps its
// state, a refusal put back and seen goes, and the three columns go.
void foldQueueStates(sql::Connection& c) {
    QStringList present;
    c.forEachRow(QStringLiteral("SELECT name FROM pragma_table_info('sync_queue') WHERE name IN "
                                "('refused', 'settled', 'refusal_seen')"),
                 {}, [&present](const sql::RowCursor& row) { present << row.text(0); });
    // A table of another shape is left as it is.
    const sql::SqlValue status =
        c.queryValue(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('sync_queue') WHERE name = 'status'"));
    if (!status.isInteger() || status.integer() == 0)
        return;
    // A column the file lacks had its default: not refused, settled, unseen.
    const auto column = [&present](const char* name, const char* otherwise) {
        return present.contains(QLatin1String(name)) ? QStringLiteral("\"%1\"").arg(QLatin1String(name))
                                                     : QString::fromLatin1(otherwise);
    };
    const QString refused = QStringLiteral("(\"status\" = 'conflict' OR (\"status\" = 'failed' AND %1 = 1))")
                                .arg(column("refused", "0"));
    const QString settled = column("settled", "1");
    const QString seen = column("refusal_seen", "0");
    c.execute(QStringLiteral("DELETE FROM \"sync_queue\" WHERE %1 AND %2 = 1 AND %3 = 1").arg(refused, settled, seen));
    c.execute(QStringLiteral("UPDATE \"sync_queue\" SET \"status\" = CASE "
                             "WHEN %2 = 1 THEN 'put_back' "
                             "WHEN %2 = 2 THEN (CASE WHEN %3 = 1 THEN 'guessed_seen' ELSE 'guessed' END) "
                             "ELSE (CASE WHEN %3 = 1 THEN 'refused_seen' ELSE 'refused' END) END WHERE %1")
                  .arg(refused, settled, seen));
    for (const QString& name : present)
        c.execute(QStringLiteral("ALTER TABLE \"sync_queue\" DROP COLUMN \"%1\"").arg(name));
}

// The record each queued change is of, for rows queued before the queue recorded it: a grade by
// its student, class subject and period (SyncQueueDao::gradeKey), anything else by its type and id
// (SyncQueueDao::recordKey). Then the indexes a run's choice of rows and the checks of a record's
// waiting changes read by.
void keyQueuedRecords(sql::Connection& c) {
    const sql::SqlValue colonnes = c.queryValue(
        QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('sync_queue') "
                       "WHERE name IN ('record_key', 'author_id', 'status', 'entity_type', 'entity_id')"));
    if (!colonnes.isInteger() || colonnes.integer() != 5)
        return;
    c.execute(QStringLiteral(
        "UPDATE \"sync_queue\" SET \"record_key\" = CASE "
        "WHEN \"entity_type\" = 'note' AND json_valid(\"payload\") THEN (CASE "
        "WHEN json_type(\"payload\", '$.eleveId') = 'text' AND json_type(\"payload\", '$.matiereClasseId') = 'text' "
        "AND json_type(\"payload\", '$.periodeId') = 'text' THEN 'note' || char(31) || "
        "json_extract(\"payload\", '$.eleveId') || char(31) || json_extract(\"payload\", '$.matiereClasseId') || "
        "char(31) || json_extract(\"payload\", '$.periodeId') "
        "ELSE \"entity_type\" || char(31) || \"entity_id\" END) "
        "ELSE \"entity_type\" || char(31) || \"entity_id\" END WHERE \"record_key\" IS NULL"));
    c.execute(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS \"sync_queue_record\" ON \"sync_queue\" (\"record_key\", \"id\")"));
    c.execute(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS \"sync_queue_author\" ON \"sync_queue\" (\"author_id\", \"id\")"));
    c.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"sync_queue_status\" ON \"sync_queue\" (\"status\")"));
}

// Report cards and grade entry read a period's grades by assignment: without it every read of
// them scans the whole table. It is no table of the schema's versions: every opening creates it
// when it is missing, so a file of any earlier version gains it without a version of its own.
// The read verdicts and the queue's author likewise: the school's tables and their versions stay
// as they are.
void createUnversioned(sql::Connection& c) {
    c.execute(ReadVerdictsTable::info().createTableSql());
    // The accounts that signed in here, named where a change waits behind theirs.
    KnownAccountsDao::createOn(c);
    // The grade grids the service answered here, empty ones too.
    BulletinsDao::createAnsweredGridsOn(c);
    // The queue's author too: a file of today's shape gains the column, its rows kept without one.
    addQueueColumn(c, QStringLiteral("author_id"), QStringLiteral("TEXT NULL"));
    // And the record each change is of, by which a record's changes keep their order.
    addQueueColumn(c, QStringLiteral("record_key"), QStringLiteral("TEXT NULL"));
    // What the store held before each change.
    addQueueColumn(c, QStringLiteral("held_before"), QStringLiteral("TEXT NULL"));
    foldQueueStates(c);
    // Whether a change was made through a form (the whole record as shown): a file of the earlier
    // shape counts none so.
    addQueueColumn(c, QStringLiteral("whole_record"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
    // The sends that may have reached the service: the earlier shape counted them in retry_count,
    // with the failures, so a row with any counts one (the service's copy is read, not guessed).
    // A table of another shape is left as it is.
    if (addQueueColumn(c, QStringLiteral("unanswered_sends"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")) &&
        c.queryValue(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('sync_queue') WHERE name = 'retry_count'"))
                .integer() == 1)
        c.execute(QStringLiteral("UPDATE \"sync_queue\" SET \"unanswered_sends\" = 1 WHERE \"retry_count\" > 0"));
    keyQueuedRecords(c);
    // An index is only a speed-up: a table of another shape opens without it.
    const sql::SqlValue colonnes = c.queryValue(
        QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('notes') "
                       "WHERE name IN ('matiere_classe_id', 'periode_id', 'eleve_id', 'absent', 'valeur')"));
    if (!colonnes.isInteger() || colonnes.integer() != 5)
        return;
    // The student, absence and value too: class figures and rankings read them from the index
    // alone, without a look-up of each grade's row.
    c.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS \"notes_affectation_periode\" ON \"notes\" "
                             "(\"matiere_classe_id\", \"periode_id\", \"eleve_id\", \"absent\", \"valeur\")"));
}

} // namespace

sql::MigrationStrategy AppDatabase::migration() {
    sql::MigrationStrategy m;
    m.schemaVersion = schemaVersion;
    m.onCreate = [](sql::Connection& c) {
        for (const sql::TableInfo* t : allTables())
            c.execute(t->createTableSql());
    };
    // Each step only creates the tables added since the stored version; the steps are tested one
    // after the other.
    m.onUpgrade = [](sql::Connection& c, int from, int /*to*/) {
        if (from < 2)
            create(c, {&ElevesTable::info(), &ParentsTable::info(), &ParentsElevesTable::info(),
                       &ClassesTable::info()});
        if (from < 3)
            create(c, {&GrillesTarifairesTable::info(), &GrillesLignesTable::info(),
                       &BoursesRemisesTable::info(), &PaiementsTable::info(),
                       &ImputationsPaiementsTable::info()});
        if (from < 4)
            create(c, {&MatieresTable::info(), &MatieresClassesTable::info(),
                       &PeriodesEvaluationTable::info(), &NotesTable::info()});
        if (from < 5)
            create(c, {&SyncMetadataTable::info()});
    };
    m.beforeOpen = [](sql::Connection& c) {
        c.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        createUnversioned(c);
    };
    return m;
}

namespace {

// The file is created 0600 (SQLite gives its journals the file's mode) and an existing file or
// journal is narrowed to 0600 at opening; a folder the application makes is 0700. A path that
// cannot be prepared is left for SQLite to report.
using sql::makeOwnersFolder;
using sql::ownerOnlyFile;

void keepToOwner(const QString& file) {
    if (!QFileInfo::exists(file)) {
        QFile created(file);
        if (created.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnlyFile))
            created.close();
        return;
    }
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        const QString path = file + QLatin1String(suffix);
        if (QFileInfo(path).isFile())
            QFile::setPermissions(path, ownerOnlyFile);
    }
}

} // namespace

QString AppDatabase::platformDocumentsFolder() {
    return korvane::platformDocumentsFolder();
}

sql::DatabaseOptions AppDatabase::openConnection(DocumentsFolder documentsFolder) {
    sql::DatabaseOptions options;
    options.filePath = [documentsFolder = std::move(documentsFolder)]() -> QString {
        const QString folder = documentsFolder ? documentsFolder() : QString();
        if (folder.isEmpty())
            throw sql::SqlException(sql::SqlException::Kind::Open,
                                    QStringLiteral("Dossier des documents introuvable"));
        // A fresh profile may not have its documents folder yet.
        if (!makeOwnersFolder(folder))
            throw sql::SqlException(
                sql::SqlException::Kind::Open,
                QStringLiteral("Impossible de créer le dossier des documents « %1 »").arg(folder));
        const QString file = storeFileIn(folder);
        keepToOwner(file);
        return file;
    };
    // The write-ahead journal with full sync: a committed write survives a power cut, at one
    // disk sync per commit instead of several. A clean close checkpoints it into the file, so the
    // file alone is the database once the program has ended.
    options.configure = [](sql::Connection& c) {
        const sql::SqlValue mode = c.queryValue(QStringLiteral("PRAGMA journal_mode = WAL"));
        if (!mode.isText() || mode.text() != QStringLiteral("wal"))
            appLogger().w(QStringLiteral("Journal de la base locale : mode « %1 » au lieu de « wal »")
                              .arg(mode.isText() ? mode.text() : QString()));
        c.execute(QStringLiteral("PRAGMA synchronous = FULL"));
        registerSearchFunctions(c.raw().getHandle());
    };
    options.migration = migration();
    return options;
}

AppDatabase::AppDatabase()
    : AppDatabase(&AppDatabase::platformDocumentsFolder) {}

AppDatabase::AppDatabase(DocumentsFolder documentsFolder)
    : sql::Database(openConnection(std::move(documentsFolder))) {}

// Closed before its members go, so that no job still running reads them.
AppDatabase::~AppDatabase() {
    close();
}

} // namespace korvane
