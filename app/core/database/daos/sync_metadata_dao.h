#pragma once

#include "core/database/app_database.h"

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <optional>

namespace korvane {

// The outcome of the synchronisation runs, one row per scope (an establishment id or "global"),
// table sync_metadata. Stateless but for the database; errors are passed on.
class SyncMetadataDao {
public:
    explicit SyncMetadataDao(AppDatabase& database);

    AppDatabase& attachedDatabase() const { return database_; }
    SyncMetadataTableTable& syncMetadataTable() const { return database_.syncMetadataTable(); }

    QCoro::Task<std::optional<SyncMetadataRow>> findByScope(QString scopeId);
    // A completed run: last_sync_at = `at` (whole seconds), success_count + 1, last_error NULL.
    QCoro::Task<void> recordSuccess(QString scopeId, QDateTime at);
    // A run that ended with an error: failure_count + 1, last_error = `error`.
    QCoro::Task<void> recordFailure(QString scopeId, QString error);

private:
    AppDatabase& database_;
};

} // namespace korvane
