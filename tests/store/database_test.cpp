// Opening, creation and upgrade of the file, the worker thread, transactions and opening errors.
#include "core/database/daos/sync_queue_dao.h"
#include "framework/log/logger.h"
#include "schema_tables.h"
#include "store_fixture.h"
#include "support/thread_end.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace korvane;
using test::kTablesInSchemaOrder;
using test::someUser;

namespace {

// How many tables of the list a file of each version holds.
std::size_t tablesAtVersion(int version) {
    switch (version) {
    case 1:
        return 4;
    case 2:
        return 8;
    case 3:
        return 13;
    case 4:
        return 17;
    default:
        return 18;
    }
}

// Notes the thread that `task`'s awaiter resumes on.
QCoro::Task<sql::SqlValue> noteResume(QCoro::Task<sql::SqlValue> task, std::vector<QThread*>* resumedOn) {
    sql::SqlValue v = co_await std::move(task);
    resumedOn->push_back(QThread::currentThread());
    co_return v;
}

} // namespace

class Opening : public test::StoreTest {
protected:
    // A file of an earlier version: its tables in a shape of their own, each with one row.
    void makeFileAtVersion(int version, std::size_t tables) {
        auto raw = handMadeFile();
        for (std::size_t i = 0; i < tables; ++i) {
            raw->exec("CREATE TABLE " + kTablesInSchemaOrder[i] + " (id TEXT PRIMARY KEY, marker TEXT)");
            raw->exec("INSERT INTO " + kTablesInSchemaOrder[i] + " VALUES ('r1', 'kept')");
        }
        raw->exec("PRAGMA user_version = " + std::to_string(version));
    }
};

TEST_F(Opening, BuildingTouchesNoFileAndTheFirstStatementCreatesFolderAndFile) {
    ASSERT_FALSE(QDir(documents()).exists());
    db();
    test::drainEvents();
    EXPECT_FALSE(QDir(documents()).exists());

    openNow();
    EXPECT_TRUE(QFile::exists(filePath()));
    EXPECT_EQ(tableNames(), test::kTablesOfAnOpenedFile);
    EXPECT_EQ(scalar("PRAGMA user_version"), "5");
    EXPECT_EQ(scalar("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(scalar("SELECT group_concat(name) FROM sqlite_master WHERE type <> 'table' "
                     "AND name NOT LIKE 'sqlite_autoindex_%'"),
              "sync_queue_record,sync_queue_author,sync_queue_status,notes_affectation_periode");
}

TEST_F(Opening, EarlierVersionsGainOnlyTheMissingTablesAndKeepTheirRows) {
    for (int version = 1; version <= 5; ++version) {
        SCOPED_TRACE(version);
        db_.reset();
        QFile::remove(filePath());
        makeFileAtVersion(version, tablesAtVersion(version));

        openNow();
        EXPECT_EQ(tableNames(), test::kTablesOfAnOpenedFile);
        EXPECT_EQ(scalar("PRAGMA user_version"), "5");
        for (std::size_t i = 0; i < kTablesInSchemaOrder.size(); ++i) {
            const bool old = i < tablesAtVersion(version);
            // An old table keeps its own shape and rows; a new one is created empty.
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM pragma_table_info('" + kTablesInSchemaOrder[i] +
                             "') WHERE name = 'marker'"),
                      old ? "1" : "0")
                << kTablesInSchemaOrder[i];
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + kTablesInSchemaOrder[i]), old ? "1" : "0")
                << kTablesInSchemaOrder[i];
        }
    }
}

// The grades index belongs to no version: a file stays at 5 and gains it at whichever opening
// finds it missing.
TEST_F(Opening, AFileAtVersionFiveStaysAtFiveAndGainsTheGradesIndexAtEveryOpening) {
    {
        auto raw = handMadeFile();
        raw->exec(NotesTable::info().createTableSql().toStdString());
        raw->exec("INSERT INTO notes (id, eleve_id, matiere_classe_id, periode_id, encodee_par) "
                  "VALUES ('n1', 'e1', 'mc1', 'p1', 'u1')");
        raw->exec("PRAGMA user_version = 5");
    }
    const std::string index = "SELECT group_concat(name) FROM pragma_index_info('notes_affectation_periode')";
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        openNow();
        EXPECT_EQ(scalar("PRAGMA user_version"), "5");
        EXPECT_EQ(tableNames(), (std::vector<std::string>{"notes", "read_verdicts", "known_accounts", "answered_grids"}));
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM notes"), "1");
        EXPECT_EQ(scalar(index), "matiere_classe_id,periode_id,eleve_id,absent,valeur");
        db_.reset();
        handMadeFile()->exec("DROP INDEX notes_affectation_periode");
    }
}

// A queue written before rows named their author opens with its rows, which have none and were
// not refused, each keyed by its record (a grade by its student, class subject and period), a row
// counted as sent before (retry_count) counted as one the service may hold; the next opening finds
// the columns and leaves the table as it is.
TEST_F(Opening, AQueueOfTheEarlierShapeGainsTheAuthorColumnAndKeepsItsRows) {
    for (const int version : {1, 5}) {
        SCOPED_TRACE(version);
        db_.reset();
        QFile::remove(filePath());
        {
            auto raw = handMadeFile();
            raw->exec(test::kQueueWithoutAuthors);
            raw->exec(
                "INSERT INTO sync_queue (entity_type, entity_id, operation, payload, timestamp, status, retry_count) "
                "VALUES ('paiement', 'pmt_1', 'create', '{}', 1, 'failed', 2), "
                "('note', 'n_1', 'create', '{\"eleveId\":\"el_1\",\"matiereClasseId\":\"mc_1\",\"periodeId\":\"per_1\"}', 2, "
                "'pending', 0), ('note', 'n_2', 'create', 'pas du JSON', 3, 'pending', 0)");
            raw->exec("PRAGMA user_version = " + std::to_string(version));
        }
        for (int opening = 1; opening <= 2; ++opening) {
            SCOPED_TRACE(opening);
            openNow();
            EXPECT_EQ(scalar("PRAGMA user_version"), "5");
            EXPECT_EQ(scalar("SELECT group_concat(name) FROM pragma_table_info('sync_queue')"),
                      "id,entity_type,entity_id,operation,payload,timestamp,retry_count,last_error,status,"
                      "author_id,record_key,held_before,whole_record,unanswered_sends");
            EXPECT_EQ(scalar("SELECT group_concat(entity_id || ' ' || status || ' ' || ifnull(author_id, 'NULL') || "
                             "' ' || replace(record_key, char(31), '/') || ' ' || unanswered_sends, ', ') FROM sync_queue"),
                      "pmt_1 failed NULL paiement/pmt_1 1, n_1 pending NULL note/el_1/mc_1/per_1 0, "
                      "n_2 pending NULL note/n_2 0");
            EXPECT_EQ(scalar("SELECT replace(record_key, char(31), '/') FROM sync_queue WHERE entity_id = 'n_1'"),
                      SyncQueueDao::gradeKey(QStringLiteral("el_1"), QStringLiteral("mc_1"), QStringLiteral("per_1"))
                          .replace(QLatin1Char('\x1f'), QLatin1Char('/'))
                          .toStdString());
            db_.reset();
        }
    }
}

// A queue that said a row's state in four columns opens with each row in the one state it was in:
// waiting or being sent as it was, a refusal by how far its put-back went and whether its author
// saw it; a refusal put back and seen goes, and the three columns with it.
TEST_F(Opening, AQueueOfTheFourStateColumnsKeepsEachRowsState) {
    db_.reset();
    QFile::remove(filePath());
    {
        auto raw = handMadeFile();
        raw->exec(test::kQueueWithoutAuthors);
        for (const char* column : {"author_id TEXT NULL", "refused INTEGER NOT NULL DEFAULT 0", "record_key TEXT NULL",
                                   "held_before TEXT NULL", "settled INTEGER NOT NULL DEFAULT 1",
                                   "refusal_seen INTEGER NOT NULL DEFAULT 0"})
            raw->exec(std::string("ALTER TABLE sync_queue ADD COLUMN ") + column);
        // entity_id: what the row should become.
        raw->exec("INSERT INTO sync_queue (entity_type, entity_id, operation, timestamp, status, refused, settled, "
                  "refusal_seen) VALUES "
                  "('eleve', 'pending', 'update', 1, 'pending', 0, 1, 0), "
                  "('eleve', 'syncing', 'update', 2, 'syncing', 0, 1, 0), "
                  "('eleve', 'failed', 'update', 3, 'failed', 0, 1, 0), "
                  "('eleve', 'refused', 'update', 4, 'failed', 1, 0, 0), "
                  "('eleve', 'refused_seen', 'update', 5, 'conflict', 1, 0, 1), "
                  "('eleve', 'guessed', 'update', 6, 'failed', 1, 2, 0), "
                  "('eleve', 'guessed_seen', 'update', 7, 'failed', 1, 2, 1), "
                  "('eleve', 'put_back', 'update', 8, 'conflict', 1, 1, 0), "
                  "('eleve', 'gone', 'update', 9, 'failed', 1, 1, 1)");
        raw->exec("PRAGMA user_version = 5");
    }
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        openNow();
        EXPECT_EQ(scalar("SELECT group_concat(name) FROM pragma_table_info('sync_queue')"),
                  "id,entity_type,entity_id,operation,payload,timestamp,retry_count,last_error,status,"
                  "author_id,record_key,held_before,whole_record,unanswered_sends");
        EXPECT_EQ(scalar("SELECT group_concat(entity_id || '=' || status, ' ') FROM sync_queue"),
                  "pending=pending syncing=syncing failed=failed refused=refused refused_seen=refused_seen "
                  "guessed=guessed guessed_seen=guessed_seen put_back=put_back");
        db_.reset();
    }
}

// A file of a later version, 6 included (the version the grades index once had), is neither
// opened nor changed: every statement, a write included, fails with the same error, no table,
// index, column or journal mode is added, nothing is made beside it (a file in write-ahead mode
// gets its journal and shared memory at an ordinary opening), and one warning names it.
TEST_F(Opening, AFileOfALaterVersionIsLeftAsItIsAndEveryStatementFails) {
    struct Case {
        int version;
        const char* journal;
    };
    for (const Case& c : {Case{6, "delete"}, Case{7, "delete"}, Case{6, "wal"}}) {
        const int version = c.version;
        SCOPED_TRACE(std::to_string(version) + " " + c.journal);
        db_.reset();
        QFile::remove(filePath());
        makeFileAtVersion(version, 3);
        handMadeFile()->exec(NotesTable::info().createTableSql().toStdString());
        handMadeFile()->exec(std::string("PRAGMA journal_mode = ") + c.journal);
        QFile fichier(filePath());
        ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
        const QByteArray avant = fichier.readAll();
        fichier.close();

        log::ScopedLogCapture capture;
        QString premier;
        try {
            openNow();
            FAIL() << "a later version's file was opened";
        } catch (const sql::SqlException& e) {
            EXPECT_EQ(e.kind(), sql::SqlException::Kind::LaterVersion);
            premier = e.message();
        }
        try {
            test::run(db().insert(someUser(QStringLiteral("u1"), QStringLiteral("a@b"))));
            FAIL() << "a write ran on a later version's file";
        } catch (const sql::SqlException& e) {
            EXPECT_EQ(e.message(), premier);
        }
        db_.reset();

        ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
        EXPECT_EQ(fichier.readAll(), avant);
        fichier.close();
        EXPECT_EQ(QDir(QFileInfo(filePath()).path()).entryList(QDir::Files),
                  QStringList{QFileInfo(filePath()).fileName()});
        EXPECT_EQ(tableNames(), (std::vector<std::string>{"users", "etablissements", "sync_queue", "notes"}));
        EXPECT_EQ(scalar("PRAGMA user_version"), std::to_string(version));
        EXPECT_EQ(scalar("PRAGMA journal_mode"), c.journal);
        const auto entries = capture.entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].level, log::Level::Warning);
        EXPECT_EQ(entries[0].message, premier);
        EXPECT_TRUE(premier.contains(QStringLiteral("version %1, plus récente que la version 5").arg(version)))
            << premier.toStdString();
    }
}

TEST_F(Opening, TheBeforeOpeningStepSwitchesForeignKeysOffAndOrphansAreAccepted) {
    {
        sql::Connection c(
            std::make_unique<SQLite::Database>(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE));
        c.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        AppDatabase::migration().beforeOpen(c);
        EXPECT_EQ(c.queryValue(QStringLiteral("PRAGMA foreign_keys")), sql::SqlValue(0));
    }
    ParentsElevesTableCompanion link;
    link.parentId = QStringLiteral("no-parent");
    link.eleveId = QStringLiteral("no-student");
    link.lien = QStringLiteral("pere");
    test::run(db().insert(link));

    test::run(db().upsert(EtablissementsTableCompanion::insert(
        QStringLiteral("e1"), QStringLiteral("(en cours)"), QStringLiteral("secondaire"))));
    ClassesTableCompanion classe;
    classe.id = QStringLiteral("c1");
    classe.nom = QStringLiteral("6e A");
    classe.niveau = QStringLiteral("sixieme");
    classe.anneeAcademique = QStringLiteral("2025-2026");
    classe.etablissementId = QStringLiteral("e1");
    test::run(db().insert(classe));
    test::run(db().deleteWhere<EtablissementsTable>(sql::eq("id", QStringLiteral("e1"))));
    EXPECT_EQ(column("SELECT id FROM classes"), std::vector<std::string>{"c1"});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM parents_eleves"), "1");
}

TEST_F(Opening, TheDocumentsFolderNotFoundFailsEveryStatementWithOneLookup) {
    int lookups = 0;
    AppDatabase db([&] {
        ++lookups;
        return QString();
    });
    QString first;
    try {
        test::run(db.execute(QStringLiteral("SELECT 1")));
        FAIL() << "opened without a documents folder";
    } catch (const sql::SqlException& e) {
        EXPECT_EQ(e.kind(), sql::SqlException::Kind::Open);
        first = e.message();
    }
    try {
        test::run(db.insert(someUser(QStringLiteral("u1"), QStringLiteral("a@b"))));
        FAIL() << "second statement ran";
    } catch (const sql::SqlException& e) {
        EXPECT_EQ(e.message(), first);
    }
    EXPECT_EQ(first, QString::fromUtf8("Dossier des documents introuvable"));
    EXPECT_EQ(lookups, 1);
}

TEST_F(Opening, AFolderOrFileThatCannotBeOpenedFailsEveryStatementWithTheSameError) {
    struct Setup {
        const char* name;
        std::function<QString(const QString& base)> prepare; // gives the documents folder
        sql::SqlException::Kind kind;
    };
    const std::vector<Setup> setups{
        {"folder under a plain file",
         [](const QString& base) {
             QFile f(base + "/blocker");
             f.open(QIODevice::WriteOnly);
             return base + "/blocker/Documents";
         },
         sql::SqlException::Kind::Open},
        {"database path is a folder",
         [](const QString& base) {
             QDir().mkpath(base + "/docs/korvane.sqlite");
             return base + "/docs";
         },
         sql::SqlException::Kind::Sqlite},
    };
    for (const Setup& s : setups) {
        SCOPED_TRACE(s.name);
        const QString folder = s.prepare(dir_.path());
        int lookups = 0;
        AppDatabase db([&] {
            ++lookups;
            return folder;
        });
        std::vector<QString> messages;
        for (int i = 0; i < 2; ++i) {
            try {
                test::run(db.execute(QStringLiteral("SELECT 1")));
                ADD_FAILURE() << "opened";
            } catch (const sql::SqlException& e) {
                EXPECT_EQ(e.kind(), s.kind);
                messages.push_back(e.message());
            }
        }
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0], messages[1]);
        EXPECT_EQ(lookups, 1);
    }
}

TEST_F(Opening, AFailedUpgradeFailsTheOpeningAndLeavesTheFileAtItsVersion) {
    makeFileAtVersion(1, 4);
    handMadeFile()->exec("CREATE INDEX parents ON users (marker)");
    for (int i = 0; i < 2; ++i) {
        try {
            openNow();
            ADD_FAILURE() << "upgraded";
        } catch (const sql::SqlException& e) {
            EXPECT_EQ(e.kind(), sql::SqlException::Kind::Sqlite);
            EXPECT_TRUE(e.message().contains("parents")) << e.message().toStdString();
        }
    }
    EXPECT_EQ(scalar("PRAGMA user_version"), "1");
    EXPECT_EQ(tableNames(),
              (std::vector<std::string>{"users", "etablissements", "sync_queue", "audit_logs"}));
}

class Worker : public test::StoreTest {};

TEST_F(Worker, StatementsRunOnTheWorkerInOrderAndCallersResumeOnTheUiThread) {
    QThread* ui = QThread::currentThread();
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::thread::id> jobThreads;
    std::vector<int> order;
    auto job = [&](int n) {
        return db().run([&, n](sql::Connection& c) {
            jobThreads.push_back(std::this_thread::get_id());
            order.push_back(n);
            return c.queryValue(QStringLiteral("SELECT ?"), {n});
        });
    };
    // Issued one after the other without waiting in between.
    auto a = job(1);
    auto b = job(2);
    auto c = job(3);
    std::vector<QThread*> resumedOn;
    const auto await = [&resumedOn](QCoro::Task<sql::SqlValue> t) {
        return noteResume(std::move(t), &resumedOn);
    };
    EXPECT_EQ(test::run(await(std::move(c))), sql::SqlValue(3));
    EXPECT_EQ(test::run(await(std::move(a))), sql::SqlValue(1));
    EXPECT_EQ(test::run(await(std::move(b))), sql::SqlValue(2));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    for (auto id : jobThreads) {
        EXPECT_NE(id, mainThread);
        EXPECT_EQ(id, jobThreads.front());
    }
    EXPECT_EQ(resumedOn, (std::vector<QThread*>{ui, ui, ui}));
}

TEST_F(Worker, AFailedTransactionLeavesNothingBehind) {
    try {
        test::run(db().transaction([](sql::Connection& c) {
            c.insert(someUser(QStringLiteral("u1"), QStringLiteral("a@b")));
            c.insert(someUser(QStringLiteral("u2"), QStringLiteral("a@b")));
        }));
        FAIL() << "committed";
    } catch (const sql::SqlException& e) {
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT);
    }
    try {
        test::run(db().transaction([](sql::Connection& c) {
            c.insert(someUser(QStringLiteral("u3"), QStringLiteral("c@d")));
            throw std::runtime_error("abandon");
        }));
        FAIL() << "committed";
    } catch (const sql::SqlException& e) {
        EXPECT_EQ(e.kind(), sql::SqlException::Kind::Other);
        EXPECT_EQ(e.message(), "abandon");
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM users"), "0");
    // The connection is usable afterwards, outside any transaction.
    test::run(db().upsert(someUser(QStringLiteral("u4"), QStringLiteral("e@f"))));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM users"), "1");
}

namespace {

// The shape of a data-access operation: written once over the worker's connection, run either
// as a job of its own or inside a caller's transaction.
struct UsersOps {
    static qint64 cache(sql::Connection& c, const UsersTableCompanion& user) { return c.upsert(user); }
    static std::optional<UserRow> find(sql::Connection& c, const QString& id) {
        return c.selectSingle<UsersTable>(sql::eq("id", id));
    }
};

} // namespace

TEST_F(Worker, AnOperationJoinsTheCallersTransaction) {
    const auto u1 = someUser(QStringLiteral("u1"), QStringLiteral("a@b"));
    test::run(db().run([&](sql::Connection& c) { return UsersOps::cache(c, u1); }));

    const auto u2 = someUser(QStringLiteral("u2"), QStringLiteral("c@d"));
    EXPECT_THROW(test::run(db().transaction([&](sql::Connection& c) {
                     UsersOps::cache(c, u2);
                     EXPECT_TRUE(UsersOps::find(c, QStringLiteral("u2")).has_value());
                     c.transaction([&](sql::Connection& inner) { inner.insertAll(std::vector{u1}); });
                 })),
                 sql::SqlException);
    EXPECT_EQ(column("SELECT id FROM users"), std::vector<std::string>{"u1"});
    EXPECT_FALSE(
        test::run(db().run([](sql::Connection& c) { return UsersOps::find(c, QStringLiteral("u2")); })));
}

TEST_F(Worker, AJobThatLeavesATransactionOpenIsRolledBack) {
    log::ScopedLogCapture capture;
    test::run(db().run([](sql::Connection& c) {
        c.execute(QStringLiteral("BEGIN"));
        c.insert(someUser(QStringLiteral("u1"), QStringLiteral("a@b")));
    }));
    EXPECT_EQ(capture.entries().size(), 1u);
    EXPECT_EQ(test::run(db().query(QStringLiteral("SELECT COUNT(*) FROM users"))).at(0).at(0),
              sql::SqlValue(0));
}

// Closing while a job runs and another waits: the running one ends and what it wrote is kept,
// the waiting one is dropped without running, the worker has ended when close returns, and no
// caller is resumed afterwards; a later job is refused as closed.
TEST_F(Worker, CloseLetsTheRunningJobEndDropsTheWaitingOnesAndEndsTheWorker) {
    openNow();
    test::ThreadEnd worker;
    std::atomic<bool> running{false};
    std::promise<void> letGo;
    std::shared_future<void> held = letGo.get_future().share();
    auto first = test::start(db().run([worker, &running, held](sql::Connection& c) {
        worker.arm();
        running = true;
        held.wait();
        UsersOps::cache(c, someUser(QStringLiteral("u1"), QStringLiteral("a@b")));
    }));
    auto waiting = test::start(db().upsert(someUser(QStringLiteral("u2"), QStringLiteral("c@d"))));
    ASSERT_TRUE(test::spinUntil([&] { return running.load(); }));

    // The running job is let go once the store is closing, so the waiting one never starts first.
    AppDatabase& store = db();
    std::thread releaser([&store, &letGo] {
        while (!store.isClosed())
            std::this_thread::yield();
        letGo.set_value();
    });
    db().close();
    releaser.join();

    EXPECT_TRUE(worker.ended());
    EXPECT_EQ(column("SELECT id FROM users"), std::vector<std::string>{"u1"});
    test::drainEvents();
    EXPECT_FALSE(first.done());
    EXPECT_FALSE(waiting.done());

    auto late = test::start(db().execute(QStringLiteral("SELECT 1")));
    ASSERT_TRUE(late.done());
    try {
        late.value();
        FAIL() << "ran after close";
    } catch (const sql::SqlException& e) {
        EXPECT_EQ(e.kind(), sql::SqlException::Kind::Closed);
        EXPECT_EQ(e.message(), QStringLiteral("La base de données locale est fermée"));
    }
}

namespace {

int modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

} // namespace

TEST_F(Opening, TheFileAndTheFolderItMakesAreTheOwnersOnly) {
    // A permissive creation mask, as many desktops have.
    const mode_t before = ::umask(022);
    openNow();
    EXPECT_EQ(modeOf(documents()), 0700);
    EXPECT_EQ(modeOf(filePath()), 0600);
    // A journal made during a write takes the file's mode.
    test::run(db().execute(QStringLiteral("CREATE TABLE essai (x)")));
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        if (QFile::exists(filePath() + suffix)) {
            EXPECT_EQ(modeOf(filePath() + suffix), 0600) << suffix;
        }
    }
    ::umask(before);
}

TEST_F(Opening, AnExistingWorldReadableFileIsNarrowedAndItsFolderLeftAsItWas) {
    handMadeFile()->exec("CREATE TABLE t (x)");
    ASSERT_EQ(::chmod(QFile::encodeName(filePath()).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(documents()).constData(), 0755), 0);
    openNow();
    EXPECT_EQ(modeOf(filePath()), 0600);
    // Not made by the application: the user's own folder keeps its mode.
    EXPECT_EQ(modeOf(documents()), 0755);
}

// The store closed while its first statement creates the schema: the creation ends whole, its
// caller is not resumed, and a later statement is refused.
TEST_F(Worker, ClosingWhileTheSchemaIsBeingCreatedLetsTheCreationEndWhole) {
    std::atomic<bool> opening{false};
    AppDatabase store([&opening, folder = documents()] {
        opening = true;
        return folder;
    });
    auto first = test::start(store.execute(QStringLiteral("SELECT 1")));
    ASSERT_TRUE(test::spinUntil([&] { return opening.load(); }));
    store.close();
    EXPECT_EQ(tableNames(), test::kTablesOfAnOpenedFile);
    EXPECT_EQ(scalar("PRAGMA user_version"), "5");
    test::drainEvents();
    EXPECT_FALSE(first.done());

    auto late = test::start(store.execute(QStringLiteral("SELECT 1")));
    ASSERT_TRUE(late.done());
    EXPECT_THROW(late.value(), sql::SqlException);
}
