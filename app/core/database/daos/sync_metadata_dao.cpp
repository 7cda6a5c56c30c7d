/*
 * Keeps a running tally of synchronisation results per scope. Both record methods stamp the time,
 * then hand the database one job that reads the scope's row and either inserts a first row or
 * updates the counters. The job owns its strings and dates, moved into the lambda, so it does not
 * depend on the coroutine's parameters.
 */
#include "core/database/daos/sync_metadata_dao.h"

#include "framework/async/clock.h"

namespace korvane {

namespace {

sql::Condition byScope(const QString& scopeId) {
    return sql::eq(QStringLiteral("scope_id"), scopeId);
}

qint64 nowMilliseconds() {
    return async::clock().epochMicroseconds() / 1000;
}

} // namespace

SyncMetadataDao::SyncMetadataDao(AppDatabase& database)
    : database_(database) {}

QCoro::Task<std::optional<SyncMetadataRow>> SyncMetadataDao::findByScope(QString scopeId) {
    auto select = database_.selectSingle(syncMetadataTable(), byScope(scopeId));
    co_return co_await std::move(select);
}

// Each record is a read and a write in one job, so two records of a scope never interleave.
// (Awaits are on named tasks: g++ 12 destroys temporaries of an awaited expression twice.)
QCoro::Task<void> SyncMetadataDao::recordSuccess(QString scopeId, QDateTime at) {
    // Taken before the job is handed over, so updated_at tells when the result was reported, not
    // when the write ran.
    const qint64 now = nowMilliseconds();
    auto job = [scopeId = std::move(scopeId), at = std::move(at), now](sql::Connection& c) {
        const auto row = c.selectSingle<SyncMetadataTable>(byScope(scopeId));
        if (!row) {
            // The first result of a scope is a success, so its count starts at 1.
            c.insert(
                SyncMetadataTableCompanion::insert(scopeId, now, std::optional<QDateTime>(at), qint64(1)));
            return;
        }
        SyncMetadataTableCompanion change;
        change.lastSyncAt = std::optional<QDateTime>(at);
        change.successCount = row->successCount() + 1;
        // Assigning an empty optional writes NULL, which clears the error an earlier failure left.
        change.lastError = std::optional<QString>();
        change.updatedAt = now;
        c.update(change, byScope(scopeId));
    };
    auto run = database_.run(std::move(job));
    co_await std::move(run);
}

QCoro::Task<void> SyncMetadataDao::recordFailure(QString scopeId, QString error) {
    const qint64 now = nowMilliseconds();
    auto job = [scopeId = std::move(scopeId), error = std::move(error), now](sql::Connection& c) {
        const auto row = c.selectSingle<SyncMetadataTable>(byScope(scopeId));
        if (!row) {
            // The two empty arguments stand where recordSuccess gives the sync time and success
            // count.
            c.insert(SyncMetadataTableCompanion::insert(scopeId, now, {}, {}, qint64(1),
                                                        std::optional<QString>(error)));
            return;
        }
        // The last sync time and success count are not set here, so a failure leaves the previous
        // success readable: 5 successes and 2 failures become 5 and 3.
        SyncMetadataTableCompanion change;
        change.failureCount = row->failureCount() + 1;
        change.lastError = std::optional<QString>(error);
        change.updatedAt = now;
        c.update(change, byScope(scopeId));
    };
    auto run = database_.run(std::move(job));
    co_await std::move(run);
}

} // namespace korvane
