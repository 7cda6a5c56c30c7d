#pragma once

#include "framework/sql/connection.h"
#include "framework/sql/sql_exception.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace korvane::async {
class Cancellation;
}

namespace korvane::sql {

// How a database file is brought to the current schema at its opening. The stored version is
// SQLite's user version; 0 counts as no version. A file above schemaVersion is not opened (see
// Database).
struct MigrationStrategy {
    int schemaVersion = 1;
    std::function<void(Connection&)> onCreate;                    // a file without a version
    std::function<void(Connection&, int from, int to)> onUpgrade; // a version below schemaVersion
    std::function<void(Connection&)> beforeOpen;                  // every opening, last
};

struct DatabaseOptions {
    // Gives the file to open. Called once, on the worker, at the first statement; it throws a
    // SqlException to fail the opening.
    std::function<QString()> filePath;
    // Every opening, first, outside any transaction (journal mode, synchronous level).
    std::function<void(Connection&)> configure;
    MigrationStrategy migration;
    // How long a statement waits for a lock held by another connection to the file.
    std::chrono::milliseconds busyTimeout{5000};
};

namespace detail {

class JobSlot {
public:
    virtual ~JobSlot() = default;
    virtual void execute(Connection& c) = 0;
    std::exception_ptr error;
};

template <typename R, typename F> class JobSlotFor final : public JobSlot {
public:
    explicit JobSlotFor(F& f)
        : f_(f) {}
    void execute(Connection& c) override {
        if constexpr (std::is_void_v<R>)
            f_(c);
        else
            result.emplace(f_(c));
    }
    std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> result;

private:
    F& f_;
};

template <typename F> using JobResult = std::remove_cvref_t<std::invoke_result_t<F&, Connection&>>;

} // namespace detail

// The one SQLite connection, owned by a worker thread of its own. Every statement runs there,
// one job at a time in the order the jobs were given; callers co_await the result and resume
// on the thread that built the database (the UI thread). The file is opened lazily, by the
// first job: located, created when missing, brought to the schema version, then the
// before-opening step. A file of a later version than the strategy's is left as it is, nothing
// run or set on it: its opening fails with SqlException::Kind::LaterVersion. An opening error
// fails that job and every later one with the same error; no second opening is tried.
//
// A job is a callable over the worker's Connection. A transaction is one job; an error thrown
// inside it rolls it back. Errors reach the caller as SqlException.
//
// Data-access operations are written once over a Connection, so they run either as a job of
// their own or inline inside a caller's transaction:
//
//   static std::optional<UserRow> findById(sql::Connection& c, const QString& id) {
//       return c.selectSingle<UsersTable>(sql::eq("id", id));
//   }
//   QCoro::Task<std::optional<UserRow>> findById(QString id) {            // its own job
//       co_return co_await db_.run([&](sql::Connection& c) { return findById(c, id); });
//   }
//   co_await db.transaction([&](sql::Connection& c) { upsert(c, a); upsert(c, b); });
class Database {
public:
    explicit Database(DatabaseOptions options);
    virtual ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs f(Connection&) on the worker as one job.
    template <typename F> QCoro::Task<detail::JobResult<F>> run(F f) {
        using R = detail::JobResult<F>;
        detail::JobSlotFor<R, F> slot(f);
        co_await JobAwaiter{*this, slot};
        if (slot.error)
            std::rethrow_exception(slot.error);
        if constexpr (!std::is_void_v<R>)
            co_return std::move(*slot.result);
    }

    // Runs f(Connection&) on the worker as one job inside a transaction.
    template <typename F> QCoro::Task<detail::JobResult<F>> transaction(F f) {
        return run([f = std::move(f)](Connection& c) mutable { return c.transaction(f); });
    }

    // ---- typed statements; the integrity check runs on the calling thread ----
    template <typename C> QCoro::Task<qint64> insert(C companion, InsertMode mode = InsertMode::Insert) {
        const TableInfo& table = C::tableInfo();
        const ColumnMap map = companion.columnMap();
        checkIntegrity(table, map, true);
        co_return co_await run(
            [&table, &map, mode](Connection& c) { return c.insertColumns(table, map, mode); });
    }
    template <typename C> QCoro::Task<qint64> upsert(C companion) {
        const TableInfo& table = C::tableInfo();
        const ColumnMap map = companion.columnMap();
        checkIntegrity(table, map, true);
        co_return co_await run([&table, &map](Connection& c) { return c.upsertColumns(table, map); });
    }
    // A companion with no present slot runs no statement and gives 0.
    template <typename C> QCoro::Task<qint64> update(C companion, Condition where) {
        const TableInfo& table = C::tableInfo();
        const ColumnMap map = companion.columnMap();
        checkIntegrity(table, map, false);
        if (map.empty())
            co_return 0;
        co_return co_await run([&](Connection& c) { return c.updateColumns(table, map, where); });
    }
    // Batch insert: every companion is checked before any SQL runs, then all are inserted in
    // one transaction.
    template <typename C>
    QCoro::Task<void> insertAll(std::vector<C> companions, InsertMode mode = InsertMode::Insert) {
        const TableInfo& table = C::tableInfo();
        std::vector<ColumnMap> maps;
        maps.reserve(companions.size());
        for (const C& c : companions) {
            maps.push_back(c.columnMap());
            checkIntegrity(table, maps.back(), true);
        }
        co_await run([&](Connection& c) { c.insertAllColumns(table, maps, mode); });
    }
    template <typename T>
    QCoro::Task<std::vector<typename T::Row>> select(Condition where = {}, OrderBy order = {},
                                                     std::optional<qint64> limit = {}) {
        co_return co_await run([&](Connection& c) { return c.select<T>(where, order, limit); });
    }
    template <typename T> QCoro::Task<std::optional<typename T::Row>> selectSingle(Condition where) {
        co_return co_await run([&](Connection& c) { return c.selectSingle<T>(where); });
    }
    template <typename T> QCoro::Task<qint64> deleteWhere(Condition where) {
        co_return co_await run([&](Connection& c) { return c.deleteWhere<T>(where); });
    }
    template <typename D>
    QCoro::Task<std::vector<typename D::Row>> select(const GeneratedTable<D>&, Condition where = {},
                                                     OrderBy order = {}, std::optional<qint64> limit = {}) {
        return select<D>(std::move(where), std::move(order), limit);
    }
    template <typename D>
    QCoro::Task<std::optional<typename D::Row>> selectSingle(const GeneratedTable<D>&, Condition where) {
        return selectSingle<D>(std::move(where));
    }
    template <typename D> QCoro::Task<qint64> deleteWhere(const GeneratedTable<D>&, Condition where) {
        return deleteWhere<D>(std::move(where));
    }

    // ---- custom statements ----
    QCoro::Task<qint64> execute(QString sql, std::vector<SqlValue> args = {});
    QCoro::Task<std::vector<ResultRow>> query(QString sql, std::vector<SqlValue> args = {});

    // Ends the store's work: the job running now ends, the jobs still waiting are dropped with
    // the Closed error, a write-ahead journal is checkpointed into the file, and the worker has
    // ended when this returns. From then on no caller is resumed, neither those of the dropped
    // jobs nor that of a job that ended unanswered: what they would do next belongs to a scope
    // that is ending. Later jobs fail at once with the Closed error.
    void close();
    bool isClosed() const;
    // Closes every database still open in the process (the last step before a program returns,
    // so that no worker runs while its statics are destroyed).
    static void closeAll();
    // Statements run so far (tests use it to tell that nothing ran).
    qint64 statementCount() const { return statements_.load(); }

private:
    struct JobAwaiter {
        Database& db;
        detail::JobSlot& slot;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> h) { return db.submit(slot, h); }
        void await_resume() const noexcept {}
    };
    struct Job {
        detail::JobSlot* slot;
        std::coroutine_handle<> handle;
        // The awaiting work's, handed back when it resumes (async/cancellation.h).
        std::shared_ptr<async::Cancellation> cancellation;
    };

    bool submit(detail::JobSlot& slot, std::coroutine_handle<> handle);
    void workerLoop();
    // Resumes the callers of the jobs that have ended, on the database's thread.
    void deliver();
    void runJob(detail::JobSlot& slot);
    void open();

    DatabaseOptions options_;
    std::unique_ptr<QObject> home_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    // Ended jobs whose callers are not resumed yet.
    std::deque<Job> ended_;
    bool closed_ = false;
    std::thread worker_;
    // Worker-only state.
    std::unique_ptr<Connection> connection_;
    std::exception_ptr openError_;
    std::atomic<qint64> statements_{0};
};

} // namespace korvane::sql
