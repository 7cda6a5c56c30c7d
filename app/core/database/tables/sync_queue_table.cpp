/*
 * Defines the sync_queue table and the insert form that builds a new outbox entry.
 */
#include "core/database/tables/sync_queue_table.h"

#include "framework/sql/field_support.h"

namespace korvane {

KORVANE_SQL_DEFINE_TABLE(SyncQueueTable, "sync_queue", KORVANE_SYNC_QUEUE_COLUMNS, primaryKey({"id"}),
                         noUniqueKeys())
KORVANE_SQL_DEFINE_ROW(SyncQueueRow, SyncQueueTable, KORVANE_SYNC_QUEUE_COLUMNS)
KORVANE_SQL_DEFINE_COMPANION(SyncQueueTableCompanion, SyncQueueTable)

SyncQueueTableCompanion
SyncQueueTableCompanion::insert(QString entityType, QString entityId, QString operation, qint64 timestamp,
                                sql::Value<qint64> id, sql::Value<std::optional<QString>> payload,
                                sql::Value<qint64> retryCount, sql::Value<std::optional<QString>> lastError,
                                sql::Value<QString> status, sql::Value<std::optional<QString>> authorId,
                                sql::Value<std::optional<QString>> recordKey) {
    // With only the four required arguments, the other nine of the thirteen slots stay absent. An
    // absent id lets the store number the row, which matters because a record's changes go out in
    // id order; an absent status becomes "pending". heldBefore and unansweredSends are not
    // parameters, so a caller that needs them sets them on the returned companion.
    SyncQueueTableCompanion c;
    c.id = std::move(id);
    c.entityType = std::move(entityType);
    c.entityId = std::move(entityId);
    c.operation = std::move(operation);
    c.payload = std::move(payload);
    c.timestamp = timestamp;
    c.retryCount = std::move(retryCount);
    c.lastError = std::move(lastError);
    c.status = std::move(status);
    c.authorId = std::move(authorId);
    c.recordKey = std::move(recordKey);
    return c;
}

} // namespace korvane
