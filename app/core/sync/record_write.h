#pragma once

// The one way a change of a record the queue carries is written: students, classes (and their
// archiving and assignments), payments (taken, validated, cancelled), fee schedules, grades.
//
// 1. The account must hold the service's grant of the family (RecordAccess), else its refusal.
// 2. The local change and one queue entry per record are one transaction, creations included, so a
//    program closed or killed while the request is under way loses nothing.
// 3. A record is sent now only when connected and no earlier change of it is on its way, whoever
//    made it; otherwise its entry waits behind in the queue. An entry sent now is held from every
//    run while its request is under way.
// 4. The service's verdict settles the held entries: accepted, they go and the service's record is
//    kept (unless a later change of the record waits); refused, they go and the store goes back to
//    the service's record through the one settlement of refusals (settleRefused,
//    core/sync/record_settlement.h, the same a run uses), never over a later change of the record,
//    and the service's own words are given; no answer (or 401 after a refused refresh, 408, 429,
//    5xx), they wait for a run and the write is told as deferred.
// 5. What follows the changes (a student's parents, the instalments of a schedule or of students
//    assigned) is queued with them under their records, so a run sends it behind them; online it
//    goes by a request of its own once the service took them, and is settled by its own verdict.
//
// A repository gives only its record's specifics (RecordWrite):
//
//   RecordWrite<EleveDto, std::optional<Eleve>> write;
//   write.changes = {RecordChange{.entityType = "eleve", .entityId = id, .operation = "update",
//                                 .payload = dto.toJson()}};
//   write.writeLocal = [=](QueueEntries entries) { return local->cacher(dto, std::move(entries)); };
//   write.send = [=](std::vector<std::size_t>) { return remote->modifier(dto); };
//   write.settlement = eleveSettlement(remote, local); // the one it registers for runs
//   write.keep = [=](EleveDto answer, SyncQueueDao::KeepLocal keepLocal) { ... };
//   auto saved = co_await writeRecords(elevesFailures(), parts, std::move(write));

#include "core/auth/record_access.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/errors/result.h"
#include "core/network/connectivity_service.h"
#include "core/network/remote_call.h"
#include "core/sync/record_settlement.h"
#include "core/sync/saves_under_way.h"
#include "core/utils/app_logger.h"
#include "core/utils/offline_first.h"
#include "framework/async/async_mutex.h"

#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace korvane {

// Writes the queue entries of a write inside the transaction of its local change.
using QueueEntries = std::function<void(sql::Connection&)>;

// What the write path works with: connectivity, the queue (none in some tests: nothing queued),
// the account's access to the records' family, and the registered settlements of refusals (for a
// record whose write gives none of its own).
struct WriteParts {
    std::shared_ptr<ConnectivityService> connectivity;
    std::shared_ptr<SyncQueueDao> queue;
    FamilyAccess access;
    std::shared_ptr<const RecordSettlements> settlements{};
};

// The write parts of an offline-first repository's parts (OfflineFirstParts).
template <typename Parts> WriteParts writePartsOf(const Parts& parts) {
    return WriteParts{parts.connectivity, parts.queue, parts.access, parts.settlements};
}

// The answer of a request that gives none (a coroutine cannot give Unit).
struct NoAnswer {};

// A repository's specifics of one write (see the head of this file). `Before` is what the store held
// before the change, as the local change gives it; `Answer` the service's answer (NoAnswer for none).
template <typename Answer, typename Before> struct RecordWrite {
    std::vector<RecordChange> changes;
    // Changes the store, running `entries` in the same transaction; gives what was there before.
    std::function<QCoro::Task<Before>(QueueEntries entries)> writeLocal;
    // The failure of a local change the store would not make (nothing written, no entry: another
    // record holds its natural key); the write ends there. None: always made.
    std::function<FailurePtr(const Before& before)> refusedHere{};
    // The request of the changes sent now (their indexes in `changes`).
    std::function<QCoro::Task<Answer>(std::vector<std::size_t> sent)> send;
    // How the records go back to the service's after a refusal: the settlement the repository
    // registers for its records' type (RecordSettlements); none: the registered one of each type.
    RecordSettlement settlement;
    // Keeps the service's answer in the store, but for a record `keepLocal` keeps (a later change
    // of it waits); none: the local copy stays as sent.
    std::function<QCoro::Task<>(Answer answer, SyncQueueDao::KeepLocal keepLocal)> keep;
    // Names the records in the log ("de l'élève el_1", "du lot de notes").
    QString subject;
    // The fields of each change's record as `Before` gives them (its index in `changes`), kept with
    // its queue entry: what a refusal goes back to when the service's copy cannot be read. None:
    // the store's copy stays then, the next read taking the service's.
    std::function<std::optional<nlohmann::ordered_json>(const Before& before, std::size_t index)> before{};
    // What goes to the service after the changes, each under the record it follows (its recordKey);
    // a run never sends it before them. Dropped with them when they are refused.
    std::vector<RecordChange> followUps{};
    // The request of the follow-ups sent now (their indexes in `followUps`).
    std::function<QCoro::Task<>(std::vector<std::size_t> sent)> sendFollowUps{};
    // Each follow-up by a request of its own, settled by its own verdict: a refused one holds back
    // none of the others (a student's parents). Else one request carries them all.
    bool followUpsApart = false;
    // The same as `before` for each follow-up (its index in `followUps`), under the record it
    // follows: what its refusal goes back to when that record's copy cannot be read.
    std::function<std::optional<nlohmann::ordered_json>(const Before& before, std::size_t index)> followUpBefore{};
};

// Where a write ended: each change sent now and accepted by the service, or kept here with its
// queue entry for a later run (offline, behind an earlier change of its record, or unanswered).
template <typename Answer> struct RecordWritten {
    std::vector<std::size_t> sent;
    std::vector<std::size_t> deferred;
    // The service's answer to the changes sent, when it could be read.
    std::optional<Answer> answer;
    // The store holds the service's answer (not only what was sent).
    bool kept = false;
    // Follow-ups kept here for a run, and the refusal of those the service refused.
    std::vector<std::size_t> followUpsDeferred;
    FailurePtr followUpRefusal;
    // A follow-up's request left without an answer the service may hold (see `unanswered`).
    bool followUpsUnanswered = false;
    // A deferred change waits behind an earlier change of its record made here by another account:
    // that account's name (empty when this computer does not know it), for the first of them.
    std::optional<QString> behindAccount;
    // A deferred change waits behind a refusal of its record whose service copy is still to be read.
    bool behindRefusal = false;
    // The changes' request left without an answer that says the service did not take it: it may
    // hold them already (record_write::noteUnanswered).
    bool unanswered = false;

    bool isDeferred() const { return sent.empty(); }
    // How a page tells the write when `waits`: behind whose change, if another account's, behind
    // a refusal still to be read, or sent without an answer.
    Deferral deferral(bool waits) const { return {waits, behindAccount, behindRefusal, unanswered}; }
    // The same for a write of one record.
    Deferral deferral() const { return deferral(isDeferred()); }
};

namespace record_write {

// Which changes of a write wait behind an earlier change of their record, and which behind another
// account's (its name, SyncQueueDao::otherAccountAhead): filled in the transaction that writes
// their entries.
struct EntryPlan {
    // The queue rows of the changes, in their order, and those of the follow-ups.
    std::vector<qint64> ids;
    std::vector<qint64> followUpIds;
    std::vector<bool> behind;
    std::vector<bool> followUpsBehind;
    std::vector<std::optional<QString>> behindAccount;
    // Behind a refusal of their record awaiting the read of the service's copy.
    std::vector<bool> behindRefusal;
};

// The entries of `changes`, held by `hold` when given (sent now) but for a record with an earlier
// change on its way, which waits behind it unheld (noted in `plan`); then those of `followUps`,
// each held by its hold of `followHolds` (one per follow-up, several may share one) on the same
// terms. A record's earlier change is one made before this write. Nothing without a queue.
QueueEntries entriesOf(const std::shared_ptr<SyncQueueDao>& queue, const std::vector<RecordChange>& changes,
                       const std::shared_ptr<SyncQueueDao::Hold>& hold, std::shared_ptr<EntryPlan> plan,
                       const std::vector<RecordChange>& followUps = {},
                       const std::vector<std::shared_ptr<SyncQueueDao::Hold>>& followHolds = {});

// The holds of a write's follow-ups, one per follow-up: each its own when they go apart, else one
// shared by all; none offline or without a queue.
std::vector<std::shared_ptr<SyncQueueDao::Hold>> followUpHolds(const std::shared_ptr<SyncQueueDao>& queue,
                                                               bool online, std::size_t count, bool apart);

// What became of follow-ups sent now: `Unanswered`, deferred after a request the service may hold
// (WriteResult::mayBeHeld).
enum class FollowUpVerdict { Taken, Deferred, Unanswered, Refused };

// Sends the follow-ups of changes the service took and settles them by their own verdict (see
// RecordWrite::followUps).
QCoro::Task<FollowUpVerdict> sendFollowUps(const FailureTable& table, std::shared_ptr<SyncQueueDao> queue,
                                           std::shared_ptr<SyncQueueDao::Hold> hold, QCoro::Task<> request,
                                           std::vector<std::size_t> now, const QString& subject,
                                           std::vector<std::size_t>& deferred, FailurePtr& refusal);

// The held entries go: the service took their change (`taken`: the refused changes of the same
// records made before them go too), or refused it. A store that fails is logged; the entries then
// wait for a run and the service gets the same change again.
QCoro::Task<> settle(std::shared_ptr<SyncQueueDao> queue, std::shared_ptr<SyncQueueDao::Hold> hold, bool taken);
// The held entries' request went to the queue (ToQueue): they wait for a run, their send counted
// as one the service may hold unless its answer says it did not take it
// (SyncQueueDao::noteSentUnanswered).
QCoro::Task<> noteUnanswered(std::shared_ptr<SyncQueueDao> queue, std::shared_ptr<SyncQueueDao::Hold> hold,
                             const WriteResult& written);

// The service answered the changes of a write (`changes` at `sent`, then `followUps` at
// `followSent`): a later change of one of their records that waited behind the request now goes,
// sent at once by the engine (SavesUnderWay::released) rather than at the next periodic run.
QCoro::Task<> releaseBehind(std::shared_ptr<SyncQueueDao> queue, std::vector<RecordChange> changes,
                            std::vector<std::size_t> sent, std::vector<RecordChange> followUps = {},
                            std::vector<std::size_t> followSent = {});

// The failure a refused write gives: the service's own words when it answered.
FailurePtr refusalOf(const FailureTable& table, const WriteResult& written);

// Keeps with each change's queue row the fields its record held before (RecordWrite::before).
QCoro::Task<> keepBefore(std::shared_ptr<SyncQueueDao> queue, const std::vector<qint64>& ids,
                         std::vector<std::optional<nlohmann::ordered_json>> before, const QString& subject);

// The refused changes of a write go back to the service's records (settleRefused), their entries
// marked refused (`hold`) and removed once put back: a record with a later change on its way keeps
// it; an entry whose put-back was not done stays to be settled again.
QCoro::Task<> putBackRefused(WriteParts parts, RecordSettlement own, std::vector<RecordChange> changes,
                             std::vector<std::size_t> refused, std::vector<std::optional<nlohmann::ordered_json>> before,
                             std::vector<qint64> ids, std::shared_ptr<SyncQueueDao::Hold> hold, QString refusal);

// Sends the follow-ups of `now` once the service took the changes they follow: together, or each
// apart (a refused one holds back none of the others; after one left unanswered, the rest wait for
// a run unsent; `unanswered` when one may be held). The refused ones then go back to the service's
// records by their types' registered settlements.
QCoro::Task<> sendFollowUpsOf(const FailureTable& table, WriteParts parts,
                              std::vector<std::shared_ptr<SyncQueueDao::Hold>> holds,
                              std::function<QCoro::Task<>(std::vector<std::size_t>)> send,
                              std::vector<RecordChange> followUps,
                              std::vector<std::optional<nlohmann::ordered_json>> before, std::vector<std::size_t> now,
                              bool apart, QString subject, std::vector<std::size_t>& deferred, FailurePtr& refusal,
                              bool& unanswered);

} // namespace record_write

// Writes, sends and settles a change of one or more records (see the head of this file).
template <typename Answer, typename Before>
QCoro::Task<Result<RecordWritten<Answer>>> writeRecords(const FailureTable& table, WriteParts parts,
                                                        RecordWrite<Answer, Before> write) {
    // Under way until it ends, whichever way: the window says so meanwhile.
    const std::shared_ptr<void> enCours = savesUnderWay().begin();
    auto droit = parts.access.refusal();
    if (FailurePtr refus = co_await std::move(droit))
        co_return fail(refus);
    const QString storeContext = QStringLiteral("Enregistrement local ") + write.subject + QStringLiteral(" échoué");
    auto connexion = localStep(parts.connectivity->isConnected(), storeContext);
    const Result<bool> enLigne = co_await std::move(connexion);
    if (enLigne.isFailure())
        co_return fail(enLigne.failure());

    std::shared_ptr<SyncQueueDao::Hold> hold =
        enLigne.value() && parts.queue ? parts.queue->newHold() : nullptr;
    std::vector<std::shared_ptr<SyncQueueDao::Hold>> followHolds = record_write::followUpHolds(
        parts.queue, hold != nullptr, write.followUps.size(), write.followUpsApart);
    auto plan = std::make_shared<record_write::EntryPlan>();
    plan->behind.assign(write.changes.size(), false);
    plan->followUpsBehind.assign(write.followUps.size(), false);
    plan->behindAccount.assign(write.changes.size(), std::nullopt);
    plan->behindRefusal.assign(write.changes.size(), false);
    async::AsyncMutex::Guard tour = co_await localWrites().lock();
    auto ecriture = localStep(write.writeLocal(record_write::entriesOf(parts.queue, write.changes, hold, plan,
                                                                       write.followUps, followHolds)),
                              storeContext);
    Result<Before> avant = co_await std::move(ecriture);
    if (avant.isFailure())
        co_return fail(avant.failure());
    if (write.refusedHere)
        if (FailurePtr refus = write.refusedHere(avant.value()))
            co_return fail(refus);
    const auto befores = [&avant](const auto& of, std::size_t count) {
        std::vector<std::optional<nlohmann::ordered_json>> held(count);
        for (std::size_t i = 0; of && i < count; ++i)
            held[i] = of(avant.value(), i);
        return held;
    };
    std::vector<std::optional<nlohmann::ordered_json>> before = befores(write.before, write.changes.size());
    std::vector<std::optional<nlohmann::ordered_json>> followBefore =
        befores(write.followUpBefore, write.followUps.size());
    if (write.before || write.followUpBefore) {
        // One job for the changes' rows and their follow-ups'.
        std::vector<qint64> ids = plan->ids;
        ids.resize(write.changes.size());
        ids.insert(ids.end(), plan->followUpIds.begin(), plan->followUpIds.end());
        std::vector<std::optional<nlohmann::ordered_json>> held = before;
        held.insert(held.end(), followBefore.begin(), followBefore.end());
        auto garde = record_write::keepBefore(parts.queue, std::move(ids), std::move(held), write.subject);
        co_await std::move(garde);
    }
    tour.release();

    RecordWritten<Answer> written;
    std::vector<std::size_t> now;
    for (std::size_t i = 0; i < write.changes.size(); ++i)
        (enLigne.value() && !plan->behind[i] ? now : written.deferred).push_back(i);
    std::vector<std::size_t> followNow;
    for (std::size_t i = 0; i < write.followUps.size(); ++i)
        (enLigne.value() && !plan->followUpsBehind[i] && !now.empty() ? followNow : written.followUpsDeferred)
            .push_back(i);
    for (std::size_t i : written.deferred) {
        if (!written.behindAccount)
            written.behindAccount = plan->behindAccount[i];
        written.behindRefusal = written.behindRefusal || plan->behindRefusal[i];
    }
    if (now.empty())
        co_return Result<RecordWritten<Answer>>::success(std::move(written));

    auto envoi = remoteWrite(table, write.send(now));
    RemoteWrite<Answer> reponse = co_await std::move(envoi);
    if (reponse.outcome == WriteOutcome::ToQueue) {
        // The entries wait for a run: the service gets the change then. It may have got it already.
        auto envoyee = record_write::noteUnanswered(parts.queue, hold, reponse);
        co_await std::move(envoyee);
        hold.reset();
        followHolds.clear();
        written.unanswered = reponse.mayBeHeld();
        appLogger().w(QStringLiteral("Enregistrement ") + write.subject +
                      QStringLiteral(" non reçu par le service, mis en file d'attente : ") + reponse.detail);
        written.deferred.insert(written.deferred.end(), now.begin(), now.end());
        written.followUpsDeferred.insert(written.followUpsDeferred.end(), followNow.begin(), followNow.end());
        co_return Result<RecordWritten<Answer>>::success(std::move(written));
    }
    if (reponse.outcome == WriteOutcome::Refused) {
        appLogger().w(QStringLiteral("Enregistrement ") + write.subject + QStringLiteral(" refusé par le service"),
                      reponse.detail);
        const FailurePtr refus = record_write::refusalOf(table, reponse);
        // What followed a refused change goes with it, before the put-back looks for later changes.
        for (std::shared_ptr<SyncQueueDao::Hold>& followHold : followHolds) {
            auto suite = record_write::settle(parts.queue, std::move(followHold), false);
            co_await std::move(suite);
        }
        // The entries are marked refused first: the put-back then keeps only a record with a later
        // change on its way.
        auto retour = record_write::putBackRefused(parts, write.settlement, write.changes, now, std::move(before),
                                                   plan->ids, std::move(hold), refus ? refus->message() : QString());
        co_await std::move(retour);
        auto liberees = record_write::releaseBehind(parts.queue, write.changes, now);
        co_await std::move(liberees);
        co_return fail(refus);
    }

    written.sent = std::move(now);
    if (!reponse.answer) {
        // Taken all the same: the store already holds the change as sent.
        appLogger().w(QStringLiteral("Réponse illisible du service pour l'enregistrement ") + write.subject,
                      reponse.detail);
    } else if (write.keep) {
        SyncQueueDao::KeepLocal keepLocal;
        if (parts.queue) {
            std::vector<std::shared_ptr<SyncQueueDao::Hold>> ours = followHolds;
            ours.push_back(hold);
            keepLocal = parts.queue->keepWaiting(std::move(ours));
        }
        auto copie = sideStep(write.keep(*reponse.answer, std::move(keepLocal)),
                              QStringLiteral("Enregistrement ") + write.subject +
                                  QStringLiteral(" reçu par le service, non mis en cache"));
        written.kept = co_await std::move(copie);
    }
    written.answer = std::move(reponse.answer);
    auto reglement = record_write::settle(parts.queue, std::move(hold), true);
    co_await std::move(reglement);
    if (!followNow.empty() && write.sendFollowUps) {
        auto suite = record_write::sendFollowUpsOf(
            table, parts, std::move(followHolds), write.sendFollowUps, write.followUps, std::move(followBefore),
            std::move(followNow), write.followUpsApart, write.subject, written.followUpsDeferred,
            written.followUpRefusal, written.followUpsUnanswered);
        co_await std::move(suite);
    }
    auto liberees = record_write::releaseBehind(parts.queue, write.changes, written.sent, write.followUps,
                                                write.sendFollowUps ? followNow : std::vector<std::size_t>{});
    co_await std::move(liberees);
    co_return Result<RecordWritten<Answer>>::success(std::move(written));
}

// A write of one record as a page is told of it: the record the store now holds (the service's
// when its answer was kept, else the one sent), and whether it was deferred.
template <typename T, typename Answer, typename ToEntity>
Result<Recorded<T>> recordedOf(const Result<RecordWritten<Answer>>& written, T sent, ToEntity toEntity) {
    if (written.isFailure())
        return fail(written.failure());
    const RecordWritten<Answer>& w = written.value();
    // A follow-up kept for a run waits in the queue, which the sync button counts, and the page
    // says so; the record itself is on the service.
    const Deferral partDeferred(!w.isDeferred() && !w.followUpsDeferred.empty(), std::nullopt, false,
                                w.followUpsUnanswered);
    if (w.isDeferred() || !w.kept || !w.answer)
        return Result<Recorded<T>>::success({std::move(sent), w.deferral(), w.followUpRefusal, partDeferred});
    return Result<Recorded<T>>::success({toEntity(*w.answer), Deferral{}, w.followUpRefusal, partDeferred});
}

// A write's local change as most records make it: the record the store held under its id (none for
// a new one), read before `write()` puts the change and its queue entries in its place.
template <typename T, typename Write>
QCoro::Task<std::optional<T>> heldBeforeWriting(QCoro::Task<std::optional<T>> read, Write write) {
    std::optional<T> before = co_await std::move(read);
    auto writing = write();
    co_await std::move(writing);
    co_return before;
}

// The same, keeping what `write()` gives (whether it wrote, say) beside the record held before.
template <typename T, typename R> struct WrittenOver {
    std::optional<T> before;
    R written{};
};
template <typename T, typename Write, typename R = typename std::invoke_result_t<Write&>::value_type>
QCoro::Task<WrittenOver<T, R>> heldBeforeWritingKept(QCoro::Task<std::optional<T>> read, Write write) {
    WrittenOver<T, R> fait;
    fait.before = co_await std::move(read);
    auto writing = write();
    fait.written = co_await std::move(writing);
    co_return fait;
}

// A request that gives nothing, as the write path's answer.
QCoro::Task<NoAnswer> withoutAnswer(QCoro::Task<> request);

} // namespace korvane
