/*
 * Supplies the steps that writeRecords strings together around one save. entriesOf builds the
 * callback that writes the queue rows inside the local change's transaction and fills an
 * EntryPlan, whose flags and row ids steer what is sent, kept or put back afterwards. Indexes into
 * the caller's change lists tie the steps together, so those lists must keep their order from
 * start to end. A Hold marks the rows whose request is under way, and it ends by being settled,
 * forgotten or simply dropped, which leaves the rows to a run. Follow-ups take the same path with
 * holds and verdicts of their own.
 */
#include "core/sync/record_write.h"

#include <map>
#include <set>

namespace korvane {

namespace record_write {

namespace {

// Keeps the order of `changes`, so index i means the same change in the operations, the plan and
// the row ids. Payloads are turned into JSON text here, when the callback is built, not inside the
// transaction.
std::vector<SyncQueueDao::NewOperation> operationsOf(const std::vector<RecordChange>& changes) {
    std::vector<SyncQueueDao::NewOperation> operations;
    operations.reserve(changes.size());
    for (const RecordChange& change : changes)
        operations.push_back({.entityId = change.entityId,
                              .entityType = change.entityType,
                              .operation = change.operation,
                              .payload = QString::fromStdString(change.payload.dump()),
                              .recordKey = change.recordKey,
                              .fromForm = change.fromForm});
    return operations;
}

} // namespace

// The callback runs later, so it owns copies of the operations and shares the queue and the plan.
// The caller must size the plan's flag vectors to the changes and follow-ups beforehand, since
// they are assigned by index; the two id lists are filled here.
QueueEntries entriesOf(const std::shared_ptr<SyncQueueDao>& queue, const std::vector<RecordChange>& changes,
                       const std::shared_ptr<SyncQueueDao::Hold>& hold, std::shared_ptr<EntryPlan> plan,
                       const std::vector<RecordChange>& followUps,
                       const std::vector<std::shared_ptr<SyncQueueDao::Hold>>& followHolds) {
    if (!queue)
        return {};
    // The holds are only watched: the caller's dropping one must release its entries, whatever
    // still keeps this step.
    std::vector<std::weak_ptr<SyncQueueDao::Hold>> suitesTenues(followUps.size());
    // A follow-up with no matching hold keeps an empty weak pointer. Its lock() gives null, so its
    // entry is queued unheld.
    for (std::size_t i = 0; i < followUps.size() && i < followHolds.size(); ++i)
        suitesTenues[i] = followHolds[i];
    return [queue, operations = operationsOf(changes), suites = operationsOf(followUps),
            hold = std::weak_ptr<SyncQueueDao::Hold>(hold), suitesTenues = std::move(suitesTenues),
            plan = std::move(plan)](sql::Connection& c) {
        // Locked once for the whole callback, so a hold alive at the start stays alive until the
        // last entry is written. When it is null, offline for example, no change is flagged as
        // behind and every change's entry is written unheld.
        const std::shared_ptr<SyncQueueDao::Hold> vivante = hold.lock();
        std::vector<std::shared_ptr<SyncQueueDao::Hold>> suitesVivantes;
        for (const std::weak_ptr<SyncQueueDao::Hold>& tenue : suitesTenues)
            suitesVivantes.push_back(tenue.lock());
        // Decided in the transaction that writes the entries, before any of them: no run or write
        // comes between, and a record's follow-ups never wait behind its own change of this write.
        std::map<QString, bool> derriere;
        // Remembers the first answer for each record key. Two changes and a follow-up under one
        // key ask the queue once and share that answer, so they are all sent now or all wait.
        const auto behind = [&](const SyncQueueDao::NewOperation& operation) {
            const QString key = operation.key();
            const auto found = derriere.find(key);
            if (found != derriere.end())
                return found->second;
            const bool attend = queue->hasWaitingChange(c, key);
            derriere.emplace(key, attend);
            return attend;
        };
        // This pass only reads the queue. Merged with the enqueue loop below, the second of two
        // changes to one record would find the first already waiting and be taken as behind it.
        for (std::size_t i = 0; i < operations.size(); ++i) {
            plan->behind[i] = vivante && behind(operations[i]);
            // Online or not: a change behind another account's leaves only after that account's run.
            plan->behindAccount[i] = queue->otherAccountAhead(c, operations[i].key());
            plan->behindRefusal[i] = queue->awaitsRefusalRead(c, operations[i].key());
        }
        for (std::size_t i = 0; i < suites.size(); ++i)
            plan->followUpsBehind[i] = suitesVivantes[i] && behind(suites[i]);
        // Cleared first so that the ids always describe this run of the callback. After the loop
        // ids[i] is the row of changes[i], which keepBefore and putBackRefused rely on.
        plan->ids.clear();
        for (std::size_t i = 0; i < operations.size(); ++i)
            plan->ids.push_back(
                queue->enqueue(c, operations[i], vivante && !plan->behind[i] ? vivante.get() : nullptr));
        plan->followUpIds.clear();
        // Each follow-up is judged by its own hold and flag. With follow-ups 0 and 1 both held and
        // only 1 behind, row 0 is written under its hold and row 1 without one, free for a run.
        for (std::size_t i = 0; i < suites.size(); ++i)
            plan->followUpIds.push_back(queue->enqueue(
                c, suites[i], suitesVivantes[i] && !plan->followUpsBehind[i] ? suitesVivantes[i].get() : nullptr));
    };
}

// An empty result stands for "nothing held", so readers compare an index with the size before
// using it. For three follow-ups, `apart` gives three distinct holds; otherwise the list has three
// pointers to the same one.
std::vector<std::shared_ptr<SyncQueueDao::Hold>> followUpHolds(const std::shared_ptr<SyncQueueDao>& queue,
                                                               bool online, std::size_t count, bool apart) {
    std::vector<std::shared_ptr<SyncQueueDao::Hold>> holds;
    if (!queue || !online || count == 0)
        return holds;
    const std::shared_ptr<SyncQueueDao::Hold> together = apart ? nullptr : queue->newHold();
    for (std::size_t i = 0; i < count; ++i)
        holds.push_back(apart ? queue->newHold() : together);
    return holds;
}

// `table`, `subject`, `deferred` and `refusal` are references used after suspension points, so
// they must outlive the task; sendFollowUpsOf awaits it at once. `deferred` is only appended to,
// as it may already list follow-ups that were never sent.
QCoro::Task<FollowUpVerdict> sendFollowUps(const FailureTable& table, std::shared_ptr<SyncQueueDao> queue,
                                           std::shared_ptr<SyncQueueDao::Hold> hold, QCoro::Task<> request,
                                           std::vector<std::size_t> now, const QString& subject,
                                           std::vector<std::size_t>& deferred, FailurePtr& refusal) {
    auto envoi = remoteWrite(table, std::move(request));
    const RemoteWrite<Unit> reponse = co_await std::move(envoi);
    if (reponse.outcome == WriteOutcome::ToQueue) {
        // The send is noted while the rows are still held, and only then is the hold let go. In
        // the other order a run could pick the rows up before they are marked as perhaps already
        // received.
        auto envoyee = noteUnanswered(queue, hold, reponse);
        co_await std::move(envoyee);
        hold.reset();
        appLogger().w(QStringLiteral("Suite de l'enregistrement ") + subject +
                      QStringLiteral(" non reçue par le service, mise en file d'attente : ") + reponse.detail);
        deferred.insert(deferred.end(), now.begin(), now.end());
        co_return reponse.mayBeHeld() ? FollowUpVerdict::Unanswered : FollowUpVerdict::Deferred;
    }
    const bool refusee = reponse.outcome == WriteOutcome::Refused;
    if (refusee) {
        appLogger().w(QStringLiteral("Suite de l'enregistrement ") + subject + QStringLiteral(" refusée par le service"),
                      reponse.detail);
        // With several requests the first refusal is the one reported; later ones are only logged.
        if (!refusal)
            refusal = refusalOf(table, reponse);
    }
    // A refusal settles the rows too, with `taken` false. Putting the records back is left to
    // sendFollowUpsOf, once all groups are through.
    auto reglement = settle(std::move(queue), std::move(hold), !refusee);
    co_await std::move(reglement);
    co_return refusee ? FollowUpVerdict::Refused : FollowUpVerdict::Taken;
}

// `now`, `before` and `holds` all use indexes into `followUps`. `now` must not be empty when the
// follow-ups go together, because the group's first index picks its hold. Sent apart with now =
// {0, 1, 2}, if 1 gets no answer then 0 keeps its own verdict while 1 and 2 end in `deferred`, 2
// without a request.
QCoro::Task<> sendFollowUpsOf(const FailureTable& table, WriteParts parts,
                              std::vector<std::shared_ptr<SyncQueueDao::Hold>> holds,
                              std::function<QCoro::Task<>(std::vector<std::size_t>)> send,
                              std::vector<RecordChange> followUps,
                              std::vector<std::optional<nlohmann::ordered_json>> before, std::vector<std::size_t> now,
                              bool apart, QString subject, std::vector<std::size_t>& deferred, FailurePtr& refusal,
                              bool& unanswered) {
    // The groups sent, each by a request of its own, with the hold of its entries.
    std::vector<std::vector<std::size_t>> groupes;
    if (apart)
        for (const std::size_t i : now)
            groupes.push_back({i});
    else
        groupes.push_back(now);
    std::vector<std::size_t> refusees;
    bool sansReponse = false;
    for (std::vector<std::size_t>& groupe : groupes) {
        // One hold serves the whole group, so the first index is enough to find it. The list's own
        // pointers for the group are then dropped, so that they do not keep the hold alive once
        // sendFollowUps lets go of it.
        std::shared_ptr<SyncQueueDao::Hold> hold =
            groupe.front() < holds.size() ? holds[groupe.front()] : nullptr;
        for (const std::size_t i : groupe)
            if (i < holds.size())
                holds[i].reset();
        if (sansReponse) {
            // A service that left one unanswered is not asked again now: the rest wait for a run.
            hold.reset();
            deferred.insert(deferred.end(), groupe.begin(), groupe.end());
            continue;
        }
        auto envoi = sendFollowUps(table, parts.queue, std::move(hold), send(groupe), groupe, subject,
                                   deferred, refusal);
        const FollowUpVerdict verdict = co_await std::move(envoi);
        unanswered = unanswered || verdict == FollowUpVerdict::Unanswered;
        // Both verdicts mean the service could not deal with the request, so the loop stops
        // sending. A refusal is an answer, and the next group still goes.
        if (verdict == FollowUpVerdict::Deferred || verdict == FollowUpVerdict::Unanswered)
            sansReponse = true;
        else if (verdict == FollowUpVerdict::Refused)
            refusees.insert(refusees.end(), groupe.begin(), groupe.end());
    }
    if (refusees.empty())
        co_return;
    // What the service refused goes back to what it holds, by the settlement of its type.
    // Their entries are settled already: no row waits for a read of what their guess left.
    auto retour = putBackRefused(std::move(parts), {}, std::move(followUps), std::move(refusees), std::move(before),
                                 {}, nullptr, QString());
    co_await std::move(retour);
}

QCoro::Task<> noteUnanswered(std::shared_ptr<SyncQueueDao> queue, std::shared_ptr<SyncQueueDao::Hold> hold,
                             const WriteResult& written) {
    // Without a hold no row was kept from the runs, so there is nothing to note.
    if (!queue || !hold)
        co_return;
    auto envoyee = sideStep(queue->noteSentUnanswered(std::move(hold), written.notTaken),
                            QStringLiteral("File d'attente : envoi sans réponse non noté"));
    co_await std::move(envoyee);
}

QCoro::Task<> settle(std::shared_ptr<SyncQueueDao> queue, std::shared_ptr<SyncQueueDao::Hold> hold, bool taken) {
    if (!queue || !hold)
        co_return;
    // Logged as an error, since a failure here leaves a row for a change the service has already
    // answered.
    auto reglement =
        sideStep(queue->settleHeld(std::move(hold), taken),
                 QStringLiteral("File d'attente : modification reçue par le service non retirée"), log::Level::Error);
    co_await std::move(reglement);
}

// Looks up each record once, however many changes touched it: a change and two follow-ups under
// the same key make one entry in the set. The first record that may have something waiting ends
// the search, as one released() call covers the others.
QCoro::Task<> releaseBehind(std::shared_ptr<SyncQueueDao> queue, std::vector<RecordChange> changes,
                            std::vector<std::size_t> sent, std::vector<RecordChange> followUps,
                            std::vector<std::size_t> followSent) {
    if (!queue)
        co_return;
    std::set<QString> records;
    const auto add = [&records](const std::vector<RecordChange>& of, const std::vector<std::size_t>& at) {
        for (const std::size_t i : at)
            if (i < of.size())
                records.insert(of[i].recordKey ? *of[i].recordKey
                                               : SyncQueueDao::recordKey(of[i].entityType, of[i].entityId));
    };
    add(changes, sent);
    add(followUps, followSent);
    for (const QString& record : records) {
        auto lecture = sideStep(queue->hasWaitingChange(record),
                                QStringLiteral("File d'attente : modifications en attente illisibles"));
        // A store that cannot tell gets a look all the same: the engine sends only what waits.
        if (co_await std::move(lecture) != std::optional<bool>(false)) {
            savesUnderWay().released();
            co_return;
        }
    }
}

// The error is read through `table` only when the service answered with one; otherwise the failure
// already in the result is passed on. That may be null, so callers check before reading its
// message.
FailurePtr refusalOf(const FailureTable& table, const WriteResult& written) {
    if (written.answered && written.error)
        return readFailure(table, written.error);
    return written.failure;
}

// Pairs rows and states by position and stops at the shorter list. With ids {11, 12, 13} and a
// state missing for the second, only rows 11 and 13 are written. writeRecords calls this while it
// still holds the localWrites() guard, so no lock is taken here.
QCoro::Task<> keepBefore(std::shared_ptr<SyncQueueDao> queue, const std::vector<qint64>& ids,
                         std::vector<std::optional<nlohmann::ordered_json>> before, const QString& subject) {
    if (!queue)
        co_return;
    std::vector<std::pair<qint64, QString>> rows;
    for (std::size_t i = 0; i < before.size() && i < ids.size(); ++i)
        if (before[i])
            rows.emplace_back(ids[i], QString::fromStdString(before[i]->dump()));
    auto garde = sideStep(queue->keepBefore(std::move(rows)),
                          QStringLiteral("File d'attente : état d'avant l'enregistrement ") + subject +
                              QStringLiteral(" non noté"));
    co_await std::move(garde);
}

// Works in three steps: mark the rows refused, settle the records, remove the rows. It takes the
// localWrites() lock itself, so the caller must have released its own. Each index in `refused`
// must be valid for `changes`, while `before` and `ids` may be shorter or empty.
QCoro::Task<> putBackRefused(WriteParts parts, RecordSettlement own, std::vector<RecordChange> changes,
                             std::vector<std::size_t> refused, std::vector<std::optional<nlohmann::ordered_json>> before,
                             std::vector<qint64> ids, std::shared_ptr<SyncQueueDao::Hold> hold, QString refusal) {
    if (parts.queue && hold) {
        // The guard lives only in this block, so the lock is free again while settleRefused runs.
        // The hold is passed as a copy because the last step needs it to find the same rows.
        async::AsyncMutex::Guard tour = co_await localWrites().lock();
        auto refus = sideStep(parts.queue->refuseHeld(hold, std::move(refusal)),
                              QStringLiteral("File d'attente : modification refusée non notée"), log::Level::Error);
        co_await std::move(refus);
    }
    std::vector<RefusedChange> settled;
    settled.reserve(refused.size());
    for (const std::size_t i : refused) {
        RefusedChange change{changes[i]};
        if (i < before.size())
            change.before = before[i];
        // The row id is given only while a hold still covers the rows. Refused follow-ups arrive
        // without one, their rows being settled already.
        if (hold && i < ids.size())
            change.rowId = ids[i];
        settled.push_back(std::move(change));
    }
    std::optional<SyncQueueDao> queue;
    if (parts.queue)
        queue.emplace(*parts.queue);
    auto remise = settleRefused(parts.settlements, std::move(queue), std::move(settled), std::move(own));
    co_await std::move(remise);
    if (parts.queue && hold) {
        // The author was told on the page: a row put back goes; one not put back stays, refused,
        // to be settled again.
        async::AsyncMutex::Guard tour = co_await localWrites().lock();
        auto oubli = sideStep(parts.queue->forgetHeld(std::move(hold)),
                              QStringLiteral("File d'attente : modification refusée non retirée"), log::Level::Error);
        co_await std::move(oubli);
    }
}

} // namespace record_write

// Gives a request without a result a value type, which RecordWritten needs for its optional
// answer. An exception from the request passes through the co_await unchanged, so the write path
// still sees the failure.
QCoro::Task<NoAnswer> withoutAnswer(QCoro::Task<> request) {
    co_await std::move(request);
    co_return NoAnswer{};
}

} // namespace korvane
