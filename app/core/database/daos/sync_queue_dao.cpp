#include "core/database/daos/sync_queue_dao.h"

#include "framework/async/clock.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <map>
#include <utility>

namespace korvane {

namespace {

const QString kPending = QStringLiteral("pending");
const QString kSyncing = QStringLiteral("syncing");
const QString kFailed = QStringLiteral("failed");
const QString kConflict = QStringLiteral("conflict");

sql::Condition byId(qint64 id) {
    return sql::eq(QStringLiteral("id"), id);
}

sql::Condition waiting() {
    return sql::eq(QStringLiteral("status"), kPending) || sql::eq(QStringLiteral("status"), kFailed);
}

// Equal stamps keep the order in which the rows were queued.
sql::OrderBy oldestFirst() {
    return {sql::asc(QStringLiteral("timestamp")), sql::asc(QStringLiteral("id"))};
}

// The read and the write run in one job, so nothing comes between them.
// (Every await below is on a named task: g++ 12 destroys temporaries of an awaited expression
// twice.)
void failRow(sql::Connection& c, qint64 id, const std::optional<QString>& error, bool refused) {
    const auto row = c.selectSingle<SyncQueueTable>(byId(id));
    if (!row)
        return;
    SyncQueueTableCompanion change;
    change.retryCount = row->retryCount() + 1;
    change.lastError = error;
    change.status = kFailed;
    change.refused = qint64{refused ? 1 : 0};
    c.update(change, byId(id));
}

void applyMark(sql::Connection& c, const SyncQueueDao::RowMark& m) {
    switch (m.mark) {
    case SyncQueueDao::Mark::syncing: {
        SyncQueueTableCompanion change;
        change.status = kSyncing;
        c.update(change, byId(m.id));
        break;
    }
    case SyncQueueDao::Mark::done:
        c.deleteWhere<SyncQueueTable>(byId(m.id));
        break;
    case SyncQueueDao::Mark::failed:
        failRow(c, m.id, m.error, m.refused);
        break;
    case SyncQueueDao::Mark::conflict: {
        SyncQueueTableCompanion change;
        change.lastError = m.error;
        change.status = kConflict;
        change.refused = qint64{1};
        c.update(change, byId(m.id));
        break;
    }
    }
}

// The rows held by the live holds of this process, by store.
class HeldRows {
public:
    static HeldRows& instance() {
        static HeldRows rows;
        return rows;
    }
    void add(const void* database, qint64 id) {
        std::lock_guard lock(mutex_);
        ++rows_[{database, id}];
    }
    void remove(const void* database, qint64 id) {
        std::lock_guard lock(mutex_);
        const auto it = rows_.find({database, id});
        if (it != rows_.end() && --it->second == 0)
            rows_.erase(it);
    }
    bool contains(const void* database, qint64 id) const {
        std::lock_guard lock(mutex_);
        return rows_.count({database, id}) > 0;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::pair<const void*, qint64>, int> rows_;
};

state::StreamController<qint64>& queueChanges() {
    static state::StreamController<qint64> controller;
    return controller;
}

// Posted from any thread; counted from the UI thread once the writing job has ended.
void announceChange() {
    static std::atomic<qint64> count{0};
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    const qint64 number = ++count;
    QMetaObject::invokeMethod(
        application, [number] { queueChanges().add(number); }, Qt::QueuedConnection);
}

// Built outside the coroutines: g++ 12 destroys a braced temporary twice inside one.
std::vector<SyncQueueDao::RowMark> oneMark(qint64 id, SyncQueueDao::Mark mark,
                                           std::optional<QString> error = std::nullopt, bool refused = false) {
    SyncQueueDao::RowMark m;
    m.id = id;
    m.mark = mark;
    m.error = std::move(error);
    m.refused = refused;
    return {std::move(m)};
}

// A waiting row as the run's choice reads it.
struct QueuedChange {
    qint64 id = 0;
    QString record; // entity type and id
    std::optional<QString> author;
    QString entityType;
    QString status;
};

std::vector<QueuedChange> queuedChanges(sql::Connection& c) {
    std::vector<QueuedChange> changes;
    const QString sql = QStringLiteral(
        "SELECT \"id\", \"entity_type\", \"entity_id\", \"author_id\", \"status\" FROM \"sync_queue\" "
        "WHERE \"status\" IN ('pending', 'failed', 'syncing') ORDER BY \"timestamp\" ASC, \"id\" ASC");
    c.forEachRow(sql, {}, [&changes](const sql::RowCursor& row) {
        QueuedChange change;
        change.id = row.integer(0);
        change.entityType = row.text(1);
        change.record = SyncQueueDao::recordKey(change.entityType, row.text(2));
        if (!row.isNull(3))
            change.author = row.text(3);
        change.status = row.text(4);
        changes.push_back(std::move(change));
    });
    return changes;
}

// Whether a row is the author's to send: its own, or one without an author that `unowned` allows.
bool ownedBy(const QueuedChange& change, const std::optional<QString>& author,
             const SyncQueueDao::UnownedAllowed& unowned) {
    if (change.author)
        return author && *change.author == *author;
    return !unowned || unowned(change.entityType);
}

} // namespace

SyncQueueDao::Hold::Hold(const AppDatabase& database)
    : database_(&database) {}

SyncQueueDao::Hold::~Hold() {
    for (qint64 id : ids_)
        HeldRows::instance().remove(database_, id);
}

void SyncQueueDao::Hold::add(qint64 id) {
    std::lock_guard lock(mutex_);
    if (ids_.insert(id).second)
        HeldRows::instance().add(database_, id);
}

void SyncQueueDao::Hold::release(const std::vector<qint64>& ids) {
    std::lock_guard lock(mutex_);
    for (qint64 id : ids) {
        if (ids_.erase(id) > 0)
            HeldRows::instance().remove(database_, id);
    }
}

std::vector<qint64> SyncQueueDao::Hold::ids() const {
    std::lock_guard lock(mutex_);
    return {ids_.begin(), ids_.end()};
}

bool SyncQueueDao::Hold::holds(const AppDatabase& database, qint64 id) {
    return HeldRows::instance().contains(&database, id);
}

SyncQueueDao::SyncQueueDao(AppDatabase& database, std::optional<QString> author)
    : database_(database)
    , author_(std::move(author)) {}

static SyncQueueTableCompanion pendingRow(const SyncQueueDao::NewOperation& operation,
                                          const std::optional<QString>& author) {
    const qint64 stamp = async::clock().epochMicroseconds() / 1000;
    return SyncQueueTableCompanion::insert(operation.entityType, operation.entityId, operation.operation,
                                           stamp, {}, operation.payload, {}, {}, {}, author);
}

QString SyncQueueDao::recordKey(const QString& entityType, const QString& entityId) {
    return entityType + QLatin1Char('\x1f') + entityId;
}

state::Stream<qint64> SyncQueueDao::changes() {
    return queueChanges().stream();
}

QCoro::Task<qint64> SyncQueueDao::enqueue(NewOperation operation) {
    auto insert = database_.insert(pendingRow(operation, author_));
    const qint64 id = co_await std::move(insert);
    announceChange();
    co_return id;
}

qint64 SyncQueueDao::enqueue(sql::Connection& c, const NewOperation& operation, Hold* hold) const {
    const qint64 id = c.insert(pendingRow(operation, author_));
    // Held before the transaction commits: no run's read, a later job, sees the row unheld.
    if (hold)
        hold->add(id);
    announceChange();
    return id;
}

QCoro::Task<void> SyncQueueDao::settleHeld(std::shared_ptr<Hold> hold) {
    if (!hold)
        co_return;
    const std::vector<qint64> ids = hold->ids();
    if (ids.empty())
        co_return;
    auto job = database_.transaction([ids](sql::Connection& c) {
        for (qint64 id : ids)
            c.deleteWhere<SyncQueueTable>(byId(id));
    });
    co_await std::move(job);
    hold->release(ids);
    announceChange();
}

QCoro::Task<std::vector<SyncQueueRow>> SyncQueueDao::findPending(qint64 limit) {
    auto select = database_.select(syncQueueTable(), waiting(), oldestFirst(), limit);
    co_return co_await std::move(select);
}

QCoro::Task<std::vector<SyncQueueRow>> SyncQueueDao::findOwnPending(qint64 limit, UnownedAllowed unowned) {
    auto job = database_.run([&database = database_, author = author_, unowned = std::move(unowned),
                              limit](sql::Connection& c) {
        // A record stays blocked from its first row this run cannot send: every later row of it
        // waits behind.
        std::set<QString> blocked;
        std::vector<qint64> chosen;
        for (const QueuedChange& change : queuedChanges(c)) {
            if (static_cast<qint64>(chosen.size()) >= limit)
                break;
            if (blocked.count(change.record))
                continue;
            if (change.status == kSyncing || Hold::holds(database, change.id) ||
                !ownedBy(change, author, unowned)) {
                blocked.insert(change.record);
                continue;
            }
            chosen.push_back(change.id);
        }
        std::vector<SyncQueueRow> rows;
        if (chosen.empty())
            return rows;
        std::vector<sql::SqlValue> ids(chosen.begin(), chosen.end());
        rows = c.select<SyncQueueTable>(sql::in(QStringLiteral("id"), std::move(ids)), oldestFirst());
        return rows;
    });
    co_return co_await std::move(job);
}

QCoro::Task<QStringList> SyncQueueDao::unownedTypes() {
    auto job = database_.run([](sql::Connection& c) {
        QStringList types;
        const auto rows = c.query(QStringLiteral("SELECT DISTINCT \"entity_type\" FROM \"sync_queue\" WHERE "
                                                 "\"author_id\" IS NULL AND \"status\" IN ('pending', 'failed') "
                                                 "ORDER BY \"entity_type\""),
                                  {});
        for (const auto& row : rows) {
            if (row.at(0).isText())
                types << row.at(0).text();
        }
        return types;
    });
    co_return co_await std::move(job);
}

QCoro::Task<SyncQueueDao::OwnState> SyncQueueDao::ownState(UnownedAllowed unowned) {
    auto job = database_.run([author = author_, unowned = std::move(unowned)](sql::Connection& c) {
        OwnState state;
        const QString sql = QStringLiteral(
            "SELECT \"entity_type\", \"author_id\", \"status\", \"refused\", \"last_error\" FROM "
            "\"sync_queue\" WHERE \"status\" IN ('pending', 'failed', 'syncing', 'conflict') "
            "ORDER BY \"timestamp\" ASC, \"id\" ASC");
        c.forEachRow(sql, {}, [&](const sql::RowCursor& row) {
            QueuedChange change;
            change.entityType = row.text(0);
            if (!row.isNull(1))
                change.author = row.text(1);
            if (!ownedBy(change, author, unowned))
                return;
            const QString status = row.text(2);
            const bool refused = status == kConflict || (status == kFailed && row.integer(3) != 0);
            if (!refused) {
                ++state.waiting;
                return;
            }
            if (state.refused++ == 0 && !row.isNull(4))
                state.firstRefusal = row.text(4);
        });
        return state;
    });
    co_return co_await std::move(job);
}

QCoro::Task<SyncQueueDao::OthersWaiting> SyncQueueDao::countWaitingForOthers() {
    sql::Condition others = sql::isNotNull(QStringLiteral("author_id"));
    if (author_)
        others = others && sql::ne(QStringLiteral("author_id"), *author_);
    auto job = database_.run([where = waiting() && others](sql::Connection& c) {
        const auto rows = c.query(
            QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT \"author_id\") FROM \"sync_queue\" WHERE ") +
                where.sql(),
            where.args());
        OthersWaiting counted;
        if (!rows.empty() && rows[0].at(0).isInteger() && rows[0].at(1).isInteger()) {
            counted.changes = rows[0].at(0).integer();
            counted.accounts = rows[0].at(1).integer();
        }
        return counted;
    });
    co_return co_await std::move(job);
}

bool SyncQueueDao::hasWaiting(sql::Connection& c, const QString& entityType, const QString& entityId,
                              const QString& operation) const {
    const sql::Condition where =
        sql::eq(QStringLiteral("entity_type"), entityType) &&
        sql::eq(QStringLiteral("entity_id"), entityId) && sql::eq(QStringLiteral("operation"), operation) &&
        (sql::eq(QStringLiteral("status"), kPending) || sql::eq(QStringLiteral("status"), kFailed));
    return !c.select<SyncQueueTable>(where, {}, 1).empty();
}

bool SyncQueueDao::hasWaitingChange(sql::Connection& c, const QString& entityType,
                                    const QString& entityId) const {
    const sql::Condition where = sql::eq(QStringLiteral("entity_type"), entityType) &&
                                 sql::eq(QStringLiteral("entity_id"), entityId) &&
                                 (waiting() || sql::eq(QStringLiteral("status"), kSyncing));
    return !c.select<SyncQueueTable>(where, {}, 1).empty();
}

QCoro::Task<bool> SyncQueueDao::hasWaitingChange(QString entityType, QString entityId) {
    auto job = database_.run([self = *this, entityType = std::move(entityType),
                              entityId = std::move(entityId)](sql::Connection& c) {
        return self.hasWaitingChange(c, entityType, entityId);
    });
    co_return co_await std::move(job);
}

QCoro::Task<bool> SyncQueueDao::hasWaiting(QString entityType, QString entityId, QString operation) {
    auto job =
        database_.run([self = *this, entityType = std::move(entityType), entityId = std::move(entityId),
                       operation = std::move(operation)](sql::Connection& c) {
            return self.hasWaiting(c, entityType, entityId, operation);
        });
    co_return co_await std::move(job);
}

QCoro::Task<void> SyncQueueDao::markSyncing(qint64 id) {
    auto run = markAll(oneMark(id, Mark::syncing));
    co_await std::move(run);
}

QCoro::Task<void> SyncQueueDao::markDone(qint64 id) {
    auto run = markAll(oneMark(id, Mark::done));
    co_await std::move(run);
}

QCoro::Task<void> SyncQueueDao::markFailed(qint64 id, std::optional<QString> error, bool refused) {
    auto run = markAll(oneMark(id, Mark::failed, std::move(error), refused));
    co_await std::move(run);
}

QCoro::Task<void> SyncQueueDao::markConflict(qint64 id, std::optional<QString> error) {
    auto run = markAll(oneMark(id, Mark::conflict, std::move(error)));
    co_await std::move(run);
}

QCoro::Task<void> SyncQueueDao::markAll(std::vector<RowMark> marks) {
    if (marks.empty())
        co_return;
    auto job = [marks = std::move(marks)](sql::Connection& c) {
        for (const RowMark& m : marks)
            applyMark(c, m);
    };
    auto transaction = database_.transaction(std::move(job));
    co_await std::move(transaction);
}

QCoro::Task<std::vector<qint64>> SyncQueueDao::failInterrupted(QString error) {
    auto job = [&database = database_, error = std::move(error)](sql::Connection& c) {
        std::vector<qint64> failed;
        const auto rows = c.select<SyncQueueTable>(sql::eq(QStringLiteral("status"), kSyncing),
                                                   {sql::asc(QStringLiteral("id"))});
        for (const SyncQueueRow& row : rows) {
            if (Hold::holds(database, row.id()))
                continue;
            failRow(c, row.id(), error, false);
            failed.push_back(row.id());
        }
        return failed;
    };
    auto transaction = database_.transaction(std::move(job));
    co_return co_await std::move(transaction);
}

} // namespace korvane
