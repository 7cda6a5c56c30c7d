/*
 * Defines the sync_metadata table, keyed by scope_id so that a scope has a single row, and the
 * insert form of its companion.
 */
#include "core/database/tables/sync_metadata_table.h"

#include "framework/sql/field_support.h"

namespace korvane {

KORVANE_SQL_DEFINE_TABLE(SyncMetadataTable, "sync_metadata", KORVANE_SYNC_METADATA_COLUMNS,
                         primaryKey({"scope_id"}), noUniqueKeys())
KORVANE_SQL_DEFINE_ROW(SyncMetadataRow, SyncMetadataTable, KORVANE_SYNC_METADATA_COLUMNS)
KORVANE_SQL_DEFINE_COMPANION(SyncMetadataTableCompanion, SyncMetadataTable)

SyncMetadataTableCompanion SyncMetadataTableCompanion::insert(QString scopeId, qint64 updatedAt,
                                                              sql::Value<std::optional<QDateTime>> lastSyncAt,
                                                              sql::Value<qint64> successCount,
                                                              sql::Value<qint64> failureCount,
                                                              sql::Value<std::optional<QString>> lastError,
                                                              sql::Value<qint64> rowid) {
    // Optional slots are moved over as they are, so one left absent stays absent and is not turned
    // into 0 or null. Given only a scope and a time, two slots are present and five absent, and
    // the counters then take their column default of 0.
    SyncMetadataTableCompanion c;
    c.scopeId = std::move(scopeId);
    c.lastSyncAt = std::move(lastSyncAt);
    c.successCount = std::move(successCount);
    c.failureCount = std::move(failureCount);
    c.lastError = std::move(lastError);
    c.updatedAt = updatedAt;
    c.rowid = std::move(rowid);
    return c;
}

} // namespace korvane
