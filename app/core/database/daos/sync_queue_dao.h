#pragma once

#include "core/database/app_database.h"
#include "framework/state/stream.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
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

    // A queued row's state, its column "status"; every query and every write of the queue reads
    // and moves it through the one table in sync_queue_dao.cpp (`next`), edge for edge this
    // diagram. A send counts in unanswered_sends before its request leaves (+1: a run's take; an
    // online save's row is queued with it counted) and leaves it once answered (-1); a failed send
    // (*) counts in retry_count. Any other event leaves a row as it is.
    //
    //   pending, failed ──take (+1)──▶ syncing
    //   syncing ──taken──▶ (gone);  pending ──taken (an online save's)──▶ (gone)
    //   pending, syncing, failed ──unanswered*──▶ failed   (no answer, run cut short, killed)
    //   pending, syncing ──notTaken* (-1)──▶ failed         (answered as not taken: 4xx, 503)
    //   syncing ──refused* (-1)──▶ refused
    //   pending, failed ──refused──▶ refused                (unsent: unreadable, record removed,
    //                                                        followed a refused change)
    //   pending ──refusedTold* (-1)──▶ refusedSeen          (an online save's, told on its page)
    //   refused ──putBackUnread──▶ guessed;  refusedSeen ──putBackUnread──▶ guessedSeen
    //   refused, guessed ──putBack──▶ putBack;  refusedSeen, guessedSeen ──putBack──▶ (gone)
    //   refused, guessed ──seen──▶ refusedSeen, guessedSeen;  putBack ──seen──▶ (gone)
    //   refusedSeen, guessedSeen ──toldAgain──▶ refused, guessed   (the service may hold it)
    //   refused, guessed ──keptUnread──▶ keptUnread;  refusedSeen, guessedSeen ──keptUnread──▶ keptUnreadSeen
    //   keptUnread ──putBackUnread──▶ guessed;  keptUnreadSeen ──putBackUnread──▶ guessedSeen
    //   keptUnread ──putBack──▶ putBack;  keptUnreadSeen ──putBack──▶ (gone)
    //   keptUnread ──seen──▶ keptUnreadSeen;  keptUnreadSeen ──toldAgain──▶ keptUnread
    enum class RowState {
        pending,
        failed,
        syncing,
        refused,
        refusedSeen,
        guessed,
        guessedSeen,
        putBack,
        keptUnread,
        keptUnreadSeen
    };
    // What moves a row.
    enum class RowEvent {
        take,          // a run sends it
        taken,         // the service took it
        unanswered,    // its send got no answer, or its run ended before writing the answer
        notTaken,      // its send was answered as not taken (the whole request refused, 503)
        refused,       // the service refused it (a run's answer), or it goes refused unsent
        refusedTold,   // the service refused an online save's row, and its page tells its author
        putBack,       // its record went back to the service's copy
        putBackUnread, // its record went back to what the store held before, the copy unread
        seen,          // its author saw the refusal
        toldAgain,     // its refusal has more to say: its author is to see it again
        keptUnread,    // its record kept as the change made it, its read refused: read again until
                       // the service says whether it holds it
    };
    // An edge of the table: the state the row goes to (nothing: it goes), what it does to the sends
    // that may have reached the service (+1 before one leaves, -1 once one is answered), and
    // whether it counts a failed send.
    struct Move {
        std::optional<RowState> to;
        int sends = 0;
        bool failure = false;
    };
    // The table: where a row in `from` goes on `event`; nothing when the event does not apply to
    // it (the row then stays as it is).
    static std::optional<Move> next(RowState from, RowEvent event);
    // Moves row `id` on `event` by the table, in the caller's job; `error` is what a failure or a
    // refusal records as the last error. Gives whether the row moved; an unknown id, a status no
    // state has (a later program's) or an event the table refuses changes nothing.
    static bool move(sql::Connection& c, qint64 id, RowEvent event, const std::optional<QString>& error = std::nullopt);
    // The state as the column writes it; nothing for a text no state has.
    static QString stateName(RowState state);
    static std::optional<RowState> stateOf(const SyncQueueRow& row);
    // A refusal put back to what the store held before it, the service's copy unread: it is read
    // again.
    static bool guessed(const SyncQueueRow& row);
    // A send of the row may have reached the service (one left without an answer, or is under
    // way): the service may hold its change, and a refusal of it may be a repeat's.
    static bool mayHaveReached(const SyncQueueRow& row);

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
    // `recordKey` names the record as the web service knows it when its type and id do not (see
    // gradeKey); nothing for the type and id.
    struct NewOperation {
        QString entityId{};
        QString entityType{};
        QString operation{};
        std::optional<QString> payload{};
        std::optional<QString> recordKey{};
        // Made through a form (whole_record): what its payload holds of a refused change was
        // shown to its author, not set by him; a put-back corrects it (underWaitingChanges).
        bool fromForm = false;

        QString key() const { return recordKey ? *recordKey : SyncQueueDao::recordKey(entityType, entityId); }
    };

    // Whether the store keeps its own copy of a record (by its key) rather than what the service
    // sent: a change of it waits to go, is being sent, or is held by its request. Asked inside the
    // transaction that writes what was read.
    using KeepLocal = std::function<bool(sql::Connection&, const QString& recordKey)>;

    // `author`: the account whose changes `enqueue` records; nothing while nobody is signed in.
    explicit SyncQueueDao(AppDatabase& database, std::optional<QString> author = std::nullopt);

    AppDatabase& attachedDatabase() const { return database_; }
    const std::optional<QString>& author() const { return author_; }
    SyncQueueTableTable& syncQueueTable() const { return database_.syncQueueTable(); }

    // The record a row changes, as one key: its entity type and id.
    static QString recordKey(const QString& entityType, const QString& entityId);
    // The words a follow-up (a student's parents, instalments to generate) is refused in when the
    // change it followed was refused or its record removed.
    static QString followedRefusedText();
    // A grade as the service knows it: its student, class subject and period, whatever ids the
    // client or the service gave it.
    static QString gradeKey(const QString& eleveId, const QString& matiereClasseId, const QString& periodeId);

    // Appends a "pending" row of the author, stamped with the clock's time in Unix milliseconds;
    // gives its id.
    QCoro::Task<qint64> enqueue(NewOperation operation);
    // The same inside a caller's job or transaction, so a local change and its entry commit together.
    // With `hold`, the row is held for the caller, who sends the change now and then settles the
    // row (`settleHeld`) or lets it wait (drops the hold): its send counts (unanswered_sends) in
    // this write, before the request leaves, so a program ended during it leaves a row the service
    // may hold.
    qint64 enqueue(sql::Connection& c, const NewOperation& operation, Hold* hold = nullptr) const;
    // An event on the UI thread after each row queued or settled by a request, numbered: what
    // counts the queue counts again.
    static state::Stream<qint64> changes();

    // A hold over this store, for `enqueue`.
    std::shared_ptr<Hold> newHold() const { return std::make_shared<Hold>(database_); }
    // The service answered the change of the held rows (took it, or refused it): they go, in one
    // job, and the hold with them. Taken, they also take with them the refused changes made
    // before them of the same records (see `settle`).
    QCoro::Task<void> settleHeld(std::shared_ptr<Hold> hold, bool taken = true);
    // The service refused the change of the held rows: they stay, refused in `refusal`'s words
    // (seen: the caller tells its author) and not yet settled, still held while the caller puts
    // the store back; `forgetHeld` then removes those whose put-back was done (markSettled) and
    // releases the hold. A row left unsettled (a
    // put-back that failed or could not read the service's copy, a program ended meanwhile) is
    // settled again later (`unsettled`).
    QCoro::Task<void> refuseHeld(std::shared_ptr<Hold> hold, QString refusal);
    QCoro::Task<void> forgetHeld(std::shared_ptr<Hold> hold);
    // The held rows' request failed: they wait for a run ("failed"), the send still counted as one
    // the service may hold unless `notTaken` (the answer says the service did not take it).
    QCoro::Task<void> noteSentUnanswered(std::shared_ptr<Hold> hold, bool notTaken = false);
    // Records what the store held before each row's change (the JSON text of the record's fields).
    QCoro::Task<void> keepBefore(std::vector<std::pair<qint64, QString>> before);
    // The refused rows whose put-back was done; those their authors have seen go. `guessed`: those
    // put back to what the store held before, the service's copy unread, to be settled again.
    // `kept`: those the service may hold, their record kept as the change made it, their read
    // refused: read again until the service says; their refusal says so (mayHoldText) once, for
    // their authors to see. `removed`: among `ids`, those whose record the service said it holds
    // none of; one kept or guessed before is told again to its author.
    QCoro::Task<void> markSettled(std::vector<qint64> ids, std::vector<qint64> guessed = {},
                                  std::vector<qint64> kept = {}, std::vector<qint64> removed = {});
    // What a refusal whose record could not be read again adds when the service may hold the change.
    static QString mayHoldText();
    // The refused rows whose put-back was not done (no live hold of this process has them), every
    // account's, in the order made.
    QCoro::Task<std::vector<SyncQueueRow>> unsettled();
    // The rows the service applied go, in a caller's transaction; the changes of the same records
    // made before them that the service refused count as put back: once a later change of a
    // record holds, an earlier refused one must never be put back over it. Seen, they go; unseen,
    // they stay listed for their authors. Gives the rows that had refused changes before them: the
    // store may still show what was refused, kept for the later change.
    static std::vector<qint64> settle(sql::Connection& c, const std::vector<qint64>& ids);
    // A change of a record still on its way (waiting to go, or being sent), as the settlement's
    // corrections of waiting changes read it (core/sync/waiting_changes.h).
    struct WaitingChange {
        qint64 id = 0;
        QString entityType;
        QString operation;
        std::optional<QString> payload;
        // Made through a form (NewOperation::fromForm).
        bool fromForm = false;
        // Being sent by a run ("syncing").
        bool underWay = false;
    };
    // The changes of a record (by its key) on their way, every account's, in the order made, in
    // the caller's job.
    static std::vector<WaitingChange> changesOnItsWay(sql::Connection& c, const QString& recordKey);
    // Rewrites row `id`'s payload, or what it holds as the record before it, in the caller's job.
    static void setPayload(sql::Connection& c, qint64 id, const nlohmann::ordered_json& fields);
    static void setHeldBefore(sql::Connection& c, qint64 id, const nlohmann::ordered_json& record);
    // A change that only followed a refused one (a row of another type under its record) goes with
    // it, told to its author as such: refused, with nothing of its own to put back, it is shown
    // once and then gone.
    static void refuseFollowUp(sql::Connection& c, qint64 id);
    // The element of id `id` in a list of records (a student's parents), null when none.
    static const nlohmann::ordered_json* listElement(const nlohmann::ordered_json& list,
                                                     const nlohmann::ordered_json& id);
    // Tells the queue's counters (changes()) that rows moved, once the caller's job has ended.
    static void announce();
    // Whether the store keeps its own copy of a record rather than what the service sends (see
    // KeepLocal): a change of the record is on its way, other than the rows of `except` (the
    // write whose answer is being kept). Nothing is kept without a queue.
    KeepLocal keepWaiting(std::shared_ptr<Hold> except = nullptr) const;
    // The same, other than the rows of any of `except`.
    KeepLocal keepWaiting(std::vector<std::shared_ptr<Hold>> except) const;
    // The ids of the records of `entityType` with a change on their way (see keepWaiting), every
    // account's: a refresh that prunes what the service no longer has spares them.
    QCoro::Task<QSet<QString>> waitingIds(QString entityType);
    // The keys of the records with a change on its way (see keepWaiting), every account's.
    QCoro::Task<QSet<QString>> waitingKeys();
    // The rows of `entityType` whose change the store may show while the service does not hold it
    // (on their way, or refused with the service's copy unread), every account's, in the order
    // made, in the caller's job.
    static std::vector<SyncQueueRow> notYetHeld(sql::Connection& c, const QString& entityType);
    // The rows waiting to go ("pending" or "failed") of every account, in the order they were made, at most
    // `limit`: what waits on this machine.
    QCoro::Task<std::vector<SyncQueueRow>> findPending(qint64 limit = defaultLimit);
    // Which rows without an author a run of this author may send, by entity type (those of a
    // family the service granted the author); every one when not given.
    using UnownedAllowed = std::function<bool(const QString& entityType)>;
    // What one request of a run sends: at most one change per record, in the order made.
    struct Batch {
        std::vector<SyncQueueRow> rows;
        // Records whose changes wait for a later run: an earlier change of theirs is one this run
        // cannot send (another account's, one held by a request under way, one "syncing").
        std::set<QString> heldBack;
        // The next batch reads the rows after this id: every row up to it is sent, held back or
        // passed over.
        qint64 resumeAfter = 0;
    };
    // The next batch of the author's run, at most `limit` rows, read after `after`: its own waiting
    // rows, and those queued before the queue recorded authors that `unowned` allows; none of a
    // record of `heldBack` (refused or unanswered earlier in the run). A change never overtakes
    // an earlier one of its record; a change the service refused is never sent again as it stands
    // (its record was put back to the service's, see settleRefused) and, once settled, holds none
    // back: until its put-back has read the service's copy, the later ones wait. Another
    // account's rows are not read, but for the records the author's rows change. Without an
    // author, only rows without one.
    QCoro::Task<Batch> nextBatch(qint64 limit = defaultLimit, UnownedAllowed unowned = {},
                                 std::set<QString> heldBack = {}, qint64 after = 0);
    // The rows of the author's first batch (nextBatch).
    QCoro::Task<std::vector<SyncQueueRow>> findOwnPending(qint64 limit = defaultLimit,
                                                          UnownedAllowed unowned = {});
    // The entity types of the waiting rows that name no author.
    QCoro::Task<QStringList> unownedTypes();
    // The author's changes still on this machine: those waiting to go (pending, failed without a
    // refusal, being sent) and those the service refused (a failure or a conflict of its own) that
    // the author has not seen yet, with the service's words for the oldest refusal. Rows without an author
    // count as the author's when `unowned` allows them. Of those waiting, `heldBehindOthers` wait behind an
    // earlier change of their record made by another account, which only that account's runs send; `heldFor`
    // names the account of the first (KnownAccountsDao; empty when this computer does not know it).
    // `heldBehindRefusal` of the others wait behind a refused change of their record whose
    // put-back has not read the service's copy yet (awaitsRefusalRead).
    struct OwnState {
        qint64 waiting = 0;
        qint64 refused = 0;
        QString firstRefusal;
        qint64 heldBehindOthers = 0;
        QString heldFor;
        qint64 heldBehindRefusal = 0;
        friend bool operator==(const OwnState&, const OwnState&) = default;
    };
    QCoro::Task<OwnState> ownState(UnownedAllowed unowned = {});
    // A change of the author's the service refused, as the queue keeps it, with the service's
    // words: what its author is shown until the author has seen it (markRefusalsSeen).
    struct Refusal {
        qint64 id = 0;
        QString entityType;
        QString entityId;
        QString operation;
        std::optional<QString> payload;
        std::optional<QString> recordKey;
        QString words;
        // When it was made, in Unix milliseconds.
        qint64 madeAt = 0;
        // The record as the store held it before the change (held_before), when the writer gave it.
        std::optional<QString> heldBefore;
    };
    // The author's refused changes its author has not seen yet, in the order made; rows without
    // an author count as the author's when `unowned` allows them.
    QCoro::Task<std::vector<Refusal>> ownRefusals(UnownedAllowed unowned = {});
    // The author saw these refusals: they no longer count among the changes refused (ownState,
    // countWaitingForOthers). Those put back go; the others stay until their put-back.
    QCoro::Task<void> markRefusalsSeen(std::vector<qint64> ids);
    // The changes of accounts other than the author still on this machine: those waiting to go
    // and how many accounts they wait for, and those the service refused that their authors have
    // not seen.
    struct OthersWaiting {
        qint64 changes = 0;
        qint64 accounts = 0;
        qint64 refused = 0;
        friend bool operator==(const OthersWaiting&, const OthersWaiting&) = default;
    };
    QCoro::Task<OthersWaiting> countWaitingForOthers();
    // Whether a row of that entity and operation still waits ("pending" or "failed"): a change
    // of a record not yet created on the service must go out behind its creation.
    QCoro::Task<bool> hasWaiting(QString entityType, QString entityId, QString operation);
    bool hasWaiting(sql::Connection& c, const QString& entityType, const QString& entityId,
                    const QString& operation) const;
    // Whether any change of that record (by its key, see recordKey) is still on its way (pending,
    // failed without a refusal, being sent, or held by a request under way), whoever made it, or a
    // refusal of it awaits the service's copy (not yet settled): a new change of the record must go
    // into the queue behind it rather than to the service now.
    QCoro::Task<bool> hasWaitingChange(QString recordKey);
    bool hasWaitingChange(sql::Connection& c, const QString& recordKey) const;
    // Whether a refusal of the record (by its key) awaits the read of the service's copy: a new
    // change of it waits behind that read, and its author is told why.
    bool awaitsRefusalRead(sql::Connection& c, const QString& recordKey) const;
    // The account other than the author whose change of the record (by its key) is on its way, the
    // earliest: a new change of the record waits behind it until that account's run sends it. Its
    // name as this computer knows it (KnownAccountsDao), empty when unknown; nothing when none.
    std::optional<QString> otherAccountAhead(sql::Connection& c, const QString& recordKey) const;
    QCoro::Task<void> markSyncing(qint64 id);
    // Deletes the row: the web service applied it.
    QCoro::Task<void> markDone(qint64 id);
    // last_error = error; the row waits again ("failed", a failure counted: RowEvent::unanswered),
    // or, `refused` (the service's answer refused it), is refused. An unknown id changes nothing.
    QCoro::Task<void> markFailed(qint64 id, std::optional<QString> error, bool refused = false);
    // Refused as a conflict: last_error = error.
    QCoro::Task<void> markConflict(qint64 id, std::optional<QString> error);
    // One row's new state for `markAll`, applied as the single-row mark of the same name does.
    enum class Mark { syncing, done, failed, conflict };
    struct RowMark {
        qint64 id = 0;
        Mark mark = Mark::failed;
        std::optional<QString> error{}; // for failed and conflict
        bool refused = false;           // for failed: the service's own refusal
        bool notTaken = false;          // for failed: the answer says the service did not take it
    };
    // What `markAll` did beyond the marks: the rows done that took refused changes with them, and
    // the rows refused with a change they followed (never sent: the service holds nothing of them),
    // as they stand once refused.
    struct Marked {
        std::vector<qint64> overRefused;
        std::vector<SyncQueueRow> followersRefused;
    };
    // Applies every mark in one transaction, in list order; an error rolls them all back. A row
    // done is settled (`settle`).
    QCoro::Task<Marked> markAll(std::vector<RowMark> marks);
    // Every "syncing" row that no live hold of this process has (a run under way) waits again
    // ("failed", as markFailed with `error`), in one job; gives their ids. Brings back the rows of a run that never
    // finished with them.
    QCoro::Task<std::vector<qint64>> failInterrupted(QString error);

private:
    AppDatabase& database_;
    std::optional<QString> author_;
};

} // namespace korvane
