#pragma once

#include "core/database/app_database.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace korvane {

// The outbox of changes made offline, table sync_queue. Features append with `enqueue`, each row
// recording the account the access object was built for (its author); the synchronisation engine
// takes the oldest waiting rows of its account and records each outcome. Stateless but for the
// database and the author; every operation is one job on the database's worker and passes its
// error on.
//
//   SyncQueueDao queue(database, QStringLiteral("usr_caissier"));
//   co_await queue.enqueue({.entityId = id, .entityType = QStringLiteral("eleve"),
//                           .operation = QStringLiteral("create"), .payload = jsonText});
class SyncQueueDao {
public:
    static constexpr qint64 defaultLimit = 100;

    // The named arguments of `enqueue`. `payload` is the JSON text of an object, or nothing.
    struct NewOperation {
        QString entityId{};
        QString entityType{};
        QString operation{};
        std::optional<QString> payload{};
    };

    // `author`: the account whose changes `enqueue` records; nothing while nobody is signed in.
    explicit SyncQueueDao(AppDatabase& database, std::optional<QString> author = std::nullopt);

    AppDatabase& attachedDatabase() const { return database_; }
    SyncQueueTableTable& syncQueueTable() const { return database_.syncQueueTable(); }

    // Appends a "pending" row of the author, stamped with the clock's time in Unix milliseconds;
    // gives its id.
    QCoro::Task<qint64> enqueue(NewOperation operation);
    // The same inside a caller's job or transaction, so a local change and its entry commit together.
    qint64 enqueue(sql::Connection& c, const NewOperation& operation) const;
    // The rows "pending" or "failed" of every account, oldest first (by timestamp, then id), at
    // most `limit`: what waits on this machine.
    QCoro::Task<std::vector<SyncQueueRow>> findPending(qint64 limit = defaultLimit);
    // The same, of the rows a run of the author sends: its own, and those queued before the queue
    // recorded authors. Without an author, only the latter.
    QCoro::Task<std::vector<SyncQueueRow>> findOwnPending(qint64 limit = defaultLimit);
    // The rows "pending" or "failed" that wait for accounts other than the author, and how many
    // accounts they wait for.
    struct OthersWaiting {
        qint64 changes = 0;
        qint64 accounts = 0;
        friend bool operator==(const OthersWaiting&, const OthersWaiting&) = default;
    };
    QCoro::Task<OthersWaiting> countWaitingForOthers();
    // Whether a row of that entity and operation still waits ("pending" or "failed"): a change
    // of a record not yet created on the service must go out behind its creation.
    QCoro::Task<bool> hasWaiting(QString entityType, QString entityId, QString operation);
    bool hasWaiting(sql::Connection& c, const QString& entityType, const QString& entityId,
                    const QString& operation) const;
    QCoro::Task<void> markSyncing(qint64 id);
    // Deletes the row: the web service applied it.
    QCoro::Task<void> markDone(qint64 id);
    // retry_count + 1, last_error = error, status "failed"; an unknown id changes nothing.
    QCoro::Task<void> markFailed(qint64 id, std::optional<QString> error);
    // last_error = error, status "conflict"; retry_count is kept.
    QCoro::Task<void> markConflict(qint64 id, std::optional<QString> error);
    // One row's new state for `markAll`, applied as the single-row mark of the same name does.
    enum class Mark { syncing, done, failed, conflict };
    struct RowMark {
        qint64 id = 0;
        Mark mark = Mark::failed;
        std::optional<QString> error{}; // for failed and conflict
    };
    // Applies every mark in one transaction, in list order; an error rolls them all back.
    QCoro::Task<void> markAll(std::vector<RowMark> marks);
    // Tells, on the database's worker, which "syncing" rows a live run still holds.
    using StillHeld = std::function<bool(qint64 id)>;
    // Every "syncing" row that `stillHeld` does not claim goes through markFailed with `error`,
    // in one job; gives their ids. Brings back the rows of a run that never finished with them.
    QCoro::Task<std::vector<qint64>> failInterrupted(QString error, StillHeld stillHeld = {});

private:
    AppDatabase& database_;
    std::optional<QString> author_;
};

} // namespace korvane
