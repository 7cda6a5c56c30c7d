#include "framework/sql/database.h"

#include "framework/async/cancellation.h"
#include "framework/log/logger.h"

#include <SQLiteCpp/Database.h>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>
#include <QUrl>

#include <set>
#include <vector>

namespace korvane::sql {

namespace {

SqlException closedStoreError() {
    return SqlException(SqlException::Kind::Closed, QStringLiteral("La base de données locale est fermée"));
}

// The callers a closed database never resumes. Nor are they destroyed: a coroutine frame is its
// awaiting coroutine's, and may hold what other frames still point to. They stay here, reachable,
// until the process ends.
void parkCaller(std::coroutine_handle<> caller) {
    static auto* mutex = new std::mutex;
    static auto* parked = new std::vector<std::coroutine_handle<>>;
    const std::lock_guard lock(*mutex);
    parked->push_back(caller);
}

// Every database alive in the process, for closeAll.
struct OpenDatabases {
    std::mutex mutex;
    std::set<Database*> all;
};

OpenDatabases& openDatabases() {
    static auto* databases = new OpenDatabases;
    return *databases;
}

// The schema version of an existing file, read without a trace: opened immutable, so that no
// lock, journal or shared-memory file is made beside it (a file in write-ahead mode gets both at
// an ordinary opening, even read-only). Nothing when there is no file or it cannot be read so.
std::optional<int> versionLeftUntouched(const QString& path) {
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    try {
        const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1");
        SQLite::Database probe(uri.toStdString(), SQLite::OPEN_READONLY | SQLite::OPEN_URI);
        return probe.execAndGet("PRAGMA user_version").getInt();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

Database::Database(DatabaseOptions options)
    : options_(std::move(options))
    , home_(std::make_unique<QObject>()) {
    const std::lock_guard lock(openDatabases().mutex);
    openDatabases().all.insert(this);
}

Database::~Database() {
    close();
    const std::lock_guard lock(openDatabases().mutex);
    openDatabases().all.erase(this);
}

void Database::closeAll() {
    std::vector<Database*> databases;
    {
        const std::lock_guard lock(openDatabases().mutex);
        databases.assign(openDatabases().all.begin(), openDatabases().all.end());
    }
    for (Database* database : databases)
        database->close();
}

bool Database::submit(detail::JobSlot& slot, std::coroutine_handle<> handle) {
    Q_ASSERT_X(QThread::currentThread() == home_->thread(), "sql::Database",
               "a database is awaited from the thread that built it");
    std::lock_guard lock(mutex_);
    if (closed_) {
        slot.error = std::make_exception_ptr(closedStoreError());
        return false;
    }
    if (!worker_.joinable())
        worker_ = std::thread([this] { workerLoop(); });
    queue_.push_back({&slot, handle, async::currentCancellation()});
    wake_.notify_one();
    return true;
}

void Database::workerLoop() {
    for (;;) {
        Job job{};
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return !queue_.empty() || closed_; });
            // What is still waiting is close()'s to drop.
            if (closed_)
                break;
            job = queue_.front();
            queue_.pop_front();
        }
        runJob(*job.slot);
        {
            std::lock_guard lock(mutex_);
            ended_.push_back(std::move(job));
        }
        // Goes with home_, so it never runs on a destroyed database.
        QMetaObject::invokeMethod(
            home_.get(), [this] { deliver(); }, Qt::QueuedConnection);
    }
    if (connection_) {
        // Leaves everything in the database file itself. Best effort: SQLite checkpoints again
        // when the connection closes, and the journal is replayed at the next opening.
        try {
            connection_->raw().exec("PRAGMA wal_checkpoint(TRUNCATE)");
        } catch (const std::exception& e) {
            log::logger().w(QStringLiteral("Point de reprise de la base locale impossible : %1")
                                .arg(QString::fromUtf8(e.what())));
        }
    }
    connection_.reset();
}

void Database::deliver() {
    // One at a time: a caller resumed here may close the database, and those after it then stay.
    for (;;) {
        Job job{};
        bool closed = false;
        {
            std::lock_guard lock(mutex_);
            if (ended_.empty())
                return;
            job = std::move(ended_.front());
            ended_.pop_front();
            closed = closed_;
        }
        if (closed)
            parkCaller(job.handle);
        else
            async::resumeUnder(job.cancellation, job.handle);
    }
}

void Database::runJob(detail::JobSlot& slot) {
    if (!connection_ && !openError_)
        open();
    if (openError_) {
        slot.error = openError_;
        return;
    }
    try {
        slot.execute(*connection_);
    } catch (...) {
        slot.error = asSqlException(std::current_exception());
    }
    if (connection_->rollbackStrayTransaction())
        log::logger().w(QStringLiteral(
            "Une tâche de la base locale a laissé une transaction ouverte ; elle est annulée"));
}

void Database::open() {
    try {
        const QString path = options_.filePath ? options_.filePath() : QString();
        if (path.isEmpty())
            throw SqlException(SqlException::Kind::Open, QStringLiteral("Aucun fichier de base de données"));
        const MigrationStrategy& m = options_.migration;
        const auto laterVersion = [&](int stored) {
            const QString message =
                QStringLiteral("La base locale « %1 » est à la version %2, plus récente que la version %3 "
                               "de l'application : elle n'est ni ouverte ni modifiée")
                    .arg(path)
                    .arg(stored)
                    .arg(m.schemaVersion);
            log::logger().w(message);
            return SqlException(SqlException::Kind::LaterVersion, message);
        };
        if (const std::optional<int> found = versionLeftUntouched(path); found && *found > m.schemaVersion)
            throw laterVersion(*found);
        // Only the worker ever touches the connection: SQLite's lock around every call on it
        // (taken for each column of each row read) guards nothing here.
        auto db = std::make_unique<SQLite::Database>(
            path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
        db->setBusyTimeout(static_cast<int>(options_.busyTimeout.count()));
        auto connection = std::make_unique<Connection>(std::move(db), &statements_);
        // Read again before any setting: a journal that a later version left beside its file may
        // hold a later version than the file itself. Such a file is not changed at all, not even
        // its journal mode.
        const int stored = connection->userVersion();
        if (stored > m.schemaVersion) {
            // Nor when the connection closes: what its own journal holds stays for its version.
            sqlite3_db_config(connection->raw().getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            throw laterVersion(stored);
        }
        if (options_.configure)
            options_.configure(*connection);
        if (stored == 0) {
            connection->transaction([&](Connection& c) {
                if (m.onCreate)
                    m.onCreate(c);
                c.setUserVersion(m.schemaVersion);
            });
        } else if (stored < m.schemaVersion) {
            connection->transaction([&](Connection& c) {
                if (m.onUpgrade)
                    m.onUpgrade(c, stored, m.schemaVersion);
                c.setUserVersion(m.schemaVersion);
            });
        }
        if (m.beforeOpen)
            m.beforeOpen(*connection);
        connection_ = std::move(connection);
    } catch (...) {
        openError_ = asSqlException(std::current_exception());
    }
}

QCoro::Task<qint64> Database::execute(QString sql, std::vector<SqlValue> args) {
    co_return co_await run([&](Connection& c) { return c.execute(sql, args); });
}

QCoro::Task<std::vector<ResultRow>> Database::query(QString sql, std::vector<SqlValue> args) {
    co_return co_await run([&](Connection& c) { return c.query(sql, args); });
}

void Database::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        wake_.notify_one();
    }
    if (worker_.joinable())
        worker_.join();
    std::deque<Job> dropped;
    std::deque<Job> unanswered;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(queue_);
        unanswered.swap(ended_);
    }
    for (const Job& job : dropped) {
        job.slot->error = std::make_exception_ptr(closedStoreError());
        parkCaller(job.handle);
    }
    for (const Job& job : unanswered)
        parkCaller(job.handle);
}

bool Database::isClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

} // namespace korvane::sql
