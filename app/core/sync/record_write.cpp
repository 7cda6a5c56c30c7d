#include "core/sync/record_write.h"

namespace korvane {

namespace record_write {

QueueEntries entriesOf(const std::shared_ptr<SyncQueueDao>& queue, const std::vector<RecordChange>& changes,
                       const std::shared_ptr<SyncQueueDao::Hold>& hold, std::shared_ptr<EntryPlan> plan) {
    if (!queue)
        return {};
    std::vector<SyncQueueDao::NewOperation> operations;
    operations.reserve(changes.size());
    for (const RecordChange& change : changes)
        operations.push_back({.entityId = change.entityId,
                              .entityType = change.entityType,
                              .operation = change.operation,
                              .payload = QString::fromStdString(change.payload.dump()),
                              .recordKey = change.recordKey});
    // The hold is only watched: the caller's dropping it must release the entries, whatever still
    // keeps this step.
    return [queue, operations = std::move(operations), hold = std::weak_ptr<SyncQueueDao::Hold>(hold),
            plan = std::move(plan)](sql::Connection& c) {
        const std::shared_ptr<SyncQueueDao::Hold> vivante = hold.lock();
        for (std::size_t i = 0; i < operations.size(); ++i) {
            // Decided in the transaction that writes the entry: no run or write comes between.
            const bool behind = vivante && queue->hasWaitingChange(c, operations[i].key());
            plan->behind[i] = behind;
            // Online or not: a change behind another account's leaves only after that account's run.
            plan->behindAccount[i] = queue->otherAccountAhead(c, operations[i].key());
            queue->enqueue(c, operations[i], vivante && !behind ? vivante.get() : nullptr);
        }
    };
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

} // namespace record_write

QCoro::Task<NoAnswer> withoutAnswer(QCoro::Task<> request) {
    co_await std::move(request);
    co_return NoAnswer{};
}

} // namespace korvane
