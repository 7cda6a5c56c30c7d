#pragma once

// The outbox of changes made offline. author_id names the account that made the change; rows
// queued before the queue recorded it have none. status is the row's state (SyncQueueDao::RowState:
// waiting, being sent, refused and how far its put-back went), moved only by SyncQueueDao.
// record_key names the record the row changes as the web service knows it (a grade by its student,
// class subject and period, whatever id either side gave it): a record's changes go out in the
// order of their ids, one after the other. held_before is the record as the store held it before
// the change (the JSON of its fields), when the writer gave it: what a refusal goes back to when
// the service's copy cannot be read. unanswered_sends counts the sends of the change with no answer
// (yet, or ever), each counted before its request leaves: the service may hold the change while it
// is above zero. retry_count counts the sends that failed (no answer, not taken, refused).

#include "framework/sql/table_macros.h"

#include <optional>

namespace korvane {

#define KORVANE_SYNC_QUEUE_COLUMNS(X)                                                                        \
    X(id, Integer, NotNull, noDefault, primaryKeyAutoIncrement, anyLength)                                   \
    X(entityType, Text, NotNull, noDefault, noConstraint, anyLength)                                         \
    X(entityId, Text, NotNull, noDefault, noConstraint, anyLength)                                           \
    X(operation, Text, NotNull, noDefault, noConstraint, anyLength)                                          \
    X(payload, Text, Nullable, noDefault, noConstraint, anyLength)                                           \
    X(timestamp, Integer, NotNull, noDefault, noConstraint, anyLength)                                       \
    X(retryCount, Integer, NotNull, defaultInt(0), noConstraint, anyLength)                                  \
    X(lastError, Text, Nullable, noDefault, noConstraint, anyLength)                                         \
    X(status, Text, NotNull, defaultText("pending"), noConstraint, anyLength)                                \
    X(authorId, Text, Nullable, noDefault, noConstraint, anyLength)                                          \
    X(recordKey, Text, Nullable, noDefault, noConstraint, anyLength)                                   \
    X(heldBefore, Text, Nullable, noDefault, noConstraint, anyLength)                                         \
    X(unansweredSends, Integer, NotNull, defaultInt(0), noConstraint, anyLength)

KORVANE_SQL_DECLARE_ROW(SyncQueueRow, KORVANE_SYNC_QUEUE_COLUMNS)
// The integer key is the row id, so there is no row-id slot.
KORVANE_SQL_DECLARE_COMPANION(
    SyncQueueTableCompanion, KORVANE_SYNC_QUEUE_COLUMNS, WithoutRowId,
    // The insert form: the four columns required on insert, then optional slots, absent by default.
    static SyncQueueTableCompanion insert(QString entityType, QString entityId, QString operation,
                                          qint64 timestamp, ::korvane::sql::Value<qint64> id = {},
                                          ::korvane::sql::Value<std::optional<QString>> payload = {},
                                          ::korvane::sql::Value<qint64> retryCount = {},
                                          ::korvane::sql::Value<std::optional<QString>> lastError = {},
                                          ::korvane::sql::Value<QString> status = {},
                                          ::korvane::sql::Value<std::optional<QString>> authorId = {},
                                          ::korvane::sql::Value<std::optional<QString>> recordKey = {});)
KORVANE_SQL_DECLARE_TABLE(SyncQueueTable, SyncQueueRow, SyncQueueTableCompanion)

} // namespace korvane
