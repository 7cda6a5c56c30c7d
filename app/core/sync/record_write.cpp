#include "core/sync/record_write.h"

#include <map>

namespace korvane {

namespace record_write {

namespace {

std::vector<SyncQueueDao::NewOperation> operationsOf(const std::vector<RecordChange>& changes) {
    std::vector<SyncQueueDao::NewOperation> operations;
    operations.reserve(changes.size());
    for (const RecordChange& change : changes)
        operations.push_back({.entityId = change.entityId,
                              .entityType = change.entityType,
                              .operation = change.operation,
                              .payload = QString::fromStdString(change.payload.dump()),
                              .recordKey = change.recordKey});
    return operations;
}

} // namespace

QueueEntries entriesOf(const std::shared_ptr<SyncQueueDao>& queue, const std::vector<RecordChange>& changes,
                       const std::shared_ptr<SyncQueueDao::Hold>& hold, std::shared_ptr<EntryPlan> plan,
                       const std::vector<RecordChange>& followUps,
                       const std::shared_ptr<SyncQueueDao::Hold>& followHold) {
    if (!queue)
        return {};
    // The holds are only watched: the caller's dropping one must release its entries, whatever
    // still keeps this step.
    return [queue, operations = operationsOf(changes), suites = operationsOf(followUps),
            hold = std::weak_ptr<SyncQueueDao::Hold>(hold), followHold = std::weak_ptr<SyncQueueDao::Hold>(followHold),
            plan = std::move(plan)](sql::Connection& c) {
        const std::shared_ptr<SyncQueueDao::Hold> vivante = hold.lock();
        const std::shared_ptr<SyncQueueDao::Hold> suiteVivante = followHold.lock();
        // Decided in the transaction that writes the entries, before any of them: no run or write
        // comes between, and a record's follow-ups never wait behind its own change of this write.
        std::map<QString, bool> derriere;
        const auto behind = [&](const SyncQueueDao::NewOperation& operation) {
            const QString key = operation.key();
            const auto found = derriere.find(key);
            if (found != derriere.end())
                return found->second;
            const bool attend = queue->hasWaitingChange(c, key);
            derriere.emplace(key, attend);
            return attend;
        };
        for (std::size_t i = 0; i < operations.size(); ++i) {
            plan->behind[i] = vivante && behind(operations[i]);
            // Online or not: a change behind another account's leaves only after that account's run.
            plan->behindAccount[i] = queue->otherAccountAhead(c, operations[i].key());
        }
        for (std::size_t i = 0; i < suites.size(); ++i)
            plan->followUpsBehind[i] = suiteVivante && behind(suites[i]);
        plan->ids.clear();
        for (std::size_t i = 0; i < operations.size(); ++i)
            plan->ids.push_back(
                queue->enqueue(c, operations[i], vivante && !plan->behind[i] ? vivante.get() : nullptr));
        for (std::size_t i = 0; i < suites.size(); ++i)
            queue->enqueue(c, suites[i], suiteVivante && !plan->followUpsBehind[i] ? suiteVivante.get() : nullptr);
    };
}

QCoro::Task<> sendFollowUps(const FailureTable& table, std::shared_ptr<SyncQueueDao> queue,
                            std::shared_ptr<SyncQueueDao::Hold> hold, QCoro::Task<> request,
                            std::vector<std::size_t> now, const QString& subject,
                            std::vector<std::size_t>& deferred, FailurePtr& refusal) {
    auto envoi = remoteWrite(table, std::move(request));
    const RemoteWrite<Unit> reponse = co_await std::move(envoi);
    if (reponse.outcome == WriteOutcome::ToQueue) {
        hold.reset();
        appLogger().w(QStringLiteral("Suite de l'enregistrement ") + subject +
                      QStringLiteral(" non reçue par le service, mise en file d'attente : ") + reponse.detail);
        deferred.insert(deferred.end(), now.begin(), now.end());
        co_return;
    }
    const bool refusee = reponse.outcome == WriteOutcome::Refused;
    if (refusee) {
        appLogger().w(QStringLiteral("Suite de l'enregistrement ") + subject + QStringLiteral(" refusée par le service"),
                      reponse.detail);
        refusal = refusalOf(table, reponse);
    }
    auto reglement = settle(std::move(queue), std::move(hold), !refusee);
    co_await std::move(reglement);
}

QCoro::Task<> settle(std::shared_ptr<SyncQueueDao> queue, std::shared_ptr<SyncQueueDao::Hold> hold, bool taken) {
    if (!queue || !hold)
        co_return;
    auto reglement =
        sideStep(queue->settleHeld(std::move(hold), taken),
                 QStringLiteral("File d'attente : modification reçue par le service non retirée"), log::Level::Error);
    co_await std::move(reglement);
}

FailurePtr refusalOf(const FailureTable& table, const WriteResult& written) {
    if (written.answered && written.error)
        return readFailure(table, written.error);
    return written.failure;
}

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

QCoro::Task<> putBackRefused(WriteParts parts, RecordSettlement own, std::vector<RecordChange> changes,
                             std::vector<std::size_t> refused, std::vector<std::optional<nlohmann::ordered_json>> before,
                             std::vector<qint64> ids, std::shared_ptr<SyncQueueDao::Hold> hold, QString refusal) {
    if (parts.queue && hold) {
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
        auto oubli = sideStep(parts.queue->forgetHeld(std::move(hold)),
                              QStringLiteral("File d'attente : modification refusée non retirée"), log::Level::Error);
        co_await std::move(oubli);
    }
}

} // namespace record_write

QCoro::Task<NoAnswer> withoutAnswer(QCoro::Task<> request) {
    co_await std::move(request);
    co_return NoAnswer{};
}

} // namespace korvane
