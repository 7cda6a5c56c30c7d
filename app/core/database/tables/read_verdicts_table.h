#pragma once

// What the web service last answered each account of the machine about each family of the
// school's records kept in the store: granted, or refused with its text.

#include "framework/sql/table_macros.h"

#include <optional>

namespace korvane {

// updated_at holds Unix milliseconds (a plain integer).
#define KORVANE_READ_VERDICTS_COLUMNS(X)                                                                     \
    X(userId, Text, NotNull, noDefault, noConstraint, anyLength)                                             \
    X(family, Text, NotNull, noDefault, noConstraint, anyLength)                                             \
    X(granted, Boolean, NotNull, noDefault, noConstraint, anyLength)                                         \
    X(refusal, Text, Nullable, noDefault, noConstraint, anyLength)                                           \
    X(updatedAt, Integer, NotNull, noDefault, noConstraint, anyLength)

KORVANE_SQL_DECLARE_ROW(ReadVerdictRow, KORVANE_READ_VERDICTS_COLUMNS)
KORVANE_SQL_DECLARE_COMPANION(ReadVerdictsTableCompanion, KORVANE_READ_VERDICTS_COLUMNS, WithRowId)
KORVANE_SQL_DECLARE_TABLE(ReadVerdictsTable, ReadVerdictRow, ReadVerdictsTableCompanion)

} // namespace korvane
