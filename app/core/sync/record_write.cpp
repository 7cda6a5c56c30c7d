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

QCoro::Task<> putBackRefused(WriteParts parts, RecordSettlement own,
                             std::vector<RecordChange> changes, std::vector<std::size_t> refused) {
    std::vector<RefusedChange> settled;
    settled.reserve(refused.size());
    for (const std::size_t i : refused) {
        const RecordChange& change = changes[i];
        RefusedChange r;
        r.entityType = change.entityType;
        r.entityId = change.entityId;
        r.operation = change.operation;
        r.payload = change.payload;
        r.recordKey = change.recordKey;
        settled.push_back(std::move(r));
    }
    SyncQueueDao::KeepLocal keepLocal;
    if (parts.queue)
        keepLocal = parts.queue->keepWaiting();
    auto remise = settleRefused(parts.settlements, std::move(keepLocal), std::move(settled), std::move(own));
    co_await std::move(remise);
}

} // namespace record_write

QCoro::Task<NoAnswer> withoutAnswer(QCoro::Task<> request) {
    co_await std::move(request);
    co_return NoAnswer{};
}

} // namespace korvane
