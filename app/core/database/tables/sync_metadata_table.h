#pragma once

// One row per synchronisation scope: the outcome of its runs.

#include "framework/sql/table_macros.h"

#include <QDateTime>

#include <optional>

namespace korvane {

// updated_at holds Unix milliseconds (a plain integer), last_sync_at whole seconds.
#define KORVANE_SYNC_METADATA_COLUMNS(X)                                                                     \
    X(scopeId, Text, NotNull, noDefault, noConstraint, anyLength)                                            \
    X(lastSyncAt, DateTime, Nullable, noDefault, noConstraint, anyLength)                                    \
    X(successCount, Integer, NotNull, defaultInt(0), noConstraint, anyLength)                                \
    X(failureCount, Integer, NotNull, defaultInt(0), noConstraint, anyLength)                                \
    X(lastError, Text, Nullable, noDefault, noConstraint, anyLength)                                         \
    X(updatedAt, Integer, NotNull, noDefault, noConstraint, anyLength)

KORVANE_SQL_DECLARE_ROW(SyncMetadataRow, KORVANE_SYNC_METADATA_COLUMNS)
KORVANE_SQL_DECLARE_COMPANION(
    SyncMetadataTableCompanion, KORVANE_SYNC_METADATA_COLUMNS, WithRowId,
    // The insert form: scopeId and updatedAt present, the other slots optional and absent by default.
    static SyncMetadataTableCompanion insert(QString scopeId, qint64 updatedAt,
                                             ::korvane::sql::Value<std::optional<QDateTime>> lastSyncAt = {},
                                             ::korvane::sql::Value<qint64> successCount = {},
                                             ::korvane::sql::Value<qint64> failureCount = {},
                                             ::korvane::sql::Value<std::optional<QString>> lastError = {},
                                             ::korvane::sql::Value<qint64> rowid = {});)
KORVANE_SQL_DECLARE_TABLE(SyncMetadataTable, SyncMetadataRow, SyncMetadataTableCompanion)

} // namespace korvane
