#include "core/database/daos/sync_queue_dao.h"

#include "framework/async/clock.h"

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
void failRow(sql::Connection& c, qint64 id, const std::optional<QString>& error) {
    const auto row = c.selectSingle<SyncQueueTable>(byId(id));
    if (!row)
        return;
    SyncQueueTableCompanion change;
    change.retryCount = row->retryCount() + 1;
    change.lastError = error;
    change.status = kFailed;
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
        failRow(c, m.id, m.error);
        break;
    case SyncQueueDao::Mark::conflict: {
        SyncQueueTableCompanion change;
        change.lastError = m.error;
        change.status = kConflict;
        c.update(change, byId(m.id));
        break;
    }
    }
}

// Built outside the coroutines: g++ 12 destroys a braced temporary twice inside one.
std::vector<SyncQueueDao::RowMark> oneMark(qint64 id, SyncQueueDao::Mark mark,
                                           std::optional<QString> error = std::nullopt) {
    SyncQueueDao::RowMark m;
    m.id = id;
    m.mark = mark;
    m.error = std::move(error);
    return {std::move(m)};
}

} // namespace

SyncQueueDao::SyncQueueDao(AppDatabase& database, std::optional<QString> author)
    : database_(database)
    , author_(std::move(author)) {}

static SyncQueueTableCompanion pendingRow(const SyncQueueDao::NewOperation& operation,
                                          const std::optional<QString>& author) {
    const qint64 stamp = async::clock().epochMicroseconds() / 1000;
    return SyncQueueTableCompanion::insert(operation.entityType, operation.entityId, operation.operation,
                                           stamp, {}, operation.payload, {}, {}, {}, author);
}

QCoro::Task<qint64> SyncQueueDao::enqueue(NewOperation operation) {
    auto insert = database_.insert(pendingRow(operation, author_));
    co_return co_await std::move(insert);
}

qint64 SyncQueueDao::enqueue(sql::Connection& c, const NewOperation& operation) const {
    return c.insert(pendingRow(operation, author_));
}

QCoro::Task<std::vector<SyncQueueRow>> SyncQueueDao::findPending(qint64 limit) {
    auto select = database_.select(syncQueueTable(), waiting(), oldestFirst(), limit);
    co_return co_await std::move(select);
}

QCoro::Task<std::vector<SyncQueueRow>> SyncQueueDao::findOwnPending(qint64 limit) {
    sql::Condition whose = sql::isNull(QStringLiteral("author_id"));
    if (author_)
        whose = whose || sql::eq(QStringLiteral("author_id"), *author_);
    auto select = database_.select(syncQueueTable(), waiting() && whose, oldestFirst(), limit);
    co_return co_await std::move(select);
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

QCoro::Task<void> SyncQueueDao::markFailed(qint64 id, std::optional<QString> error) {
    auto run = markAll(oneMark(id, Mark::failed, std::move(error)));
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

QCoro::Task<std::vector<qint64>> SyncQueueDao::failInterrupted(QString error, StillHeld stillHeld) {
    auto job = [error = std::move(error), stillHeld = std::move(stillHeld)](sql::Connection& c) {
        std::vector<qint64> failed;
        const auto rows = c.select<SyncQueueTable>(sql::eq(QStringLiteral("status"), kSyncing),
                                                   {sql::asc(QStringLiteral("id"))});
        for (const SyncQueueRow& row : rows) {
            if (stillHeld && stillHeld(row.id()))
                continue;
            failRow(c, row.id(), error);
            failed.push_back(row.id());
        }
        return failed;
    };
    auto transaction = database_.transaction(std::move(job));
    co_return co_await std::move(transaction);
}

} // namespace korvane
