#pragma once

#include "core/database/app_database.h"
#include "framework/state/stream.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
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

    // Queue rows this process holds out of every run while it settles them itself: the rows of a
    // run under way, and the rows written with a change whose request is under way (see
    // `enqueue` with a hold). Dropping the hold releases its rows: a row still in the store then
    // waits for a run like any other, so a change whose answer never came (a failed request, a
    // page or program closed meanwhile) is not lost. Thread-safe: the store's worker asks it.
    class Hold {
    public:
        explicit Hold(const AppDatabase& database);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

        void add(qint64 id);
        void release(const std::vector<qint64>& ids);
        std::vector<qint64> ids() const;
        // Whether a live hold of this process has the row.
        static bool holds(const AppDatabase& database, qint64 id);

    private:
        const void* database_;
        mutable std::mutex mutex_;
        std::set<qint64> ids_;
    };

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

    // The record a row changes, as one key: its entity type and id.
    static QString recordKey(const QString& entityType, const QString& entityId);

    // Appends a "pending" row of the author, stamped with the clock's time in Unix milliseconds;
    // gives its id.
    QCoro::Task<qint64> enqueue(NewOperation operation);
    // The same inside a caller's job or transaction, so a local change and its entry commit together.
    // With `hold`, the row is held for the caller, who sends the change now and then settles the
    // row (`settleHeld`) or lets it wait (drops the hold).
    qint64 enqueue(sql::Connection& c, const NewOperation& operation, Hold* hold = nullptr) const;
    // An event on the UI thread after each row queued or settled by a request, numbered: what
    // counts the queue counts again.
    static state::Stream<qint64> changes();

    // A hold over this store, for `enqueue`.
    std::shared_ptr<Hold> newHold() const { return std::make_shared<Hold>(database_); }
    // The service answered the change of the held rows (took it, or refused it): they go, in one
    // job, and the hold with them.
    QCoro::Task<void> settleHeld(std::shared_ptr<Hold> hold);
    // The rows "pending" or "failed" of every account, oldest first (by timestamp, then id), at
    // most `limit`: what waits on this machine.
    QCoro::Task<std::vector<SyncQueueRow>> findPending(qint64 limit = defaultLimit);
    // Which rows without an author a run of this author may send, by entity type (those of a
    // family the service granted the author); every one when not given.
    using UnownedAllowed = std::function<bool(const QString& entityType)>;
    // The waiting rows a run of the author sends now, oldest first, at most `limit`: its own, and
    // those queued before the queue recorded authors that `unowned` allows. A change never
    // overtakes an earlier one of the same record: a row is left out while an earlier row of its
    // record waits that this run cannot send (another account's, a held one, one "syncing").
    // Without an author, only rows without one.
    QCoro::Task<std::vector<SyncQueueRow>> findOwnPending(qint64 limit = defaultLimit,
                                                          UnownedAllowed unowned = {});
    // The entity types of the waiting rows that name no author.
    QCoro::Task<QStringList> unownedTypes();
    // The author's changes still on this machine: those waiting to go (pending, failed without a
    // refusal, being sent) and those the service refused (a failure or a conflict of its own),
    // with the service's words for the oldest refusal. Rows without an author count as the
    // author's when `unowned` allows them.
    struct OwnState {
        qint64 waiting = 0;
        qint64 refused = 0;
        QString firstRefusal;
        friend bool operator==(const OwnState&, const OwnState&) = default;
    };
    QCoro::Task<OwnState> ownState(UnownedAllowed unowned = {});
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
    // Whether any change of that record is still on its way (pending, failed, being sent, or held
    // by a request under way), whoever made it: a new change of the record must go into the queue
    // behind it rather than to the service now.
    QCoro::Task<bool> hasWaitingChange(QString entityType, QString entityId);
    bool hasWaitingChange(sql::Connection& c, const QString& entityType, const QString& entityId) const;
    QCoro::Task<void> markSyncing(qint64 id);
    // Deletes the row: the web service applied it.
    QCoro::Task<void> markDone(qint64 id);
    // retry_count + 1, last_error = error, status "failed"; an unknown id changes nothing.
    // `refused`: the service's answer refused the row (else it could not be sent).
    QCoro::Task<void> markFailed(qint64 id, std::optional<QString> error, bool refused = false);
    // last_error = error, status "conflict"; retry_count is kept.
    QCoro::Task<void> markConflict(qint64 id, std::optional<QString> error);
    // One row's new state for `markAll`, applied as the single-row mark of the same name does.
    enum class Mark { syncing, done, failed, conflict };
    struct RowMark {
        qint64 id = 0;
        Mark mark = Mark::failed;
        std::optional<QString> error{}; // for failed and conflict
        bool refused = false;           // for failed: the service's own refusal
    };
    // Applies every mark in one transaction, in list order; an error rolls them all back.
    QCoro::Task<void> markAll(std::vector<RowMark> marks);
    // Every "syncing" row that no live hold of this process has (a run under way) goes through
    // markFailed with `error`, in one job; gives their ids. Brings back the rows of a run that never
    // finished with them.
    QCoro::Task<std::vector<qint64>> failInterrupted(QString error);

private:
    AppDatabase& database_;
    std::optional<QString> author_;
};

} // namespace korvane
