/*
 * Defines read_verdicts with user_id and family together as its primary key, so an account has at
 * most one verdict per family.
 */
#include "core/database/tables/read_verdicts_table.h"

#include "framework/sql/field_support.h"

namespace korvane {

KORVANE_SQL_DEFINE_TABLE(ReadVerdictsTable, "read_verdicts", KORVANE_READ_VERDICTS_COLUMNS,
                         primaryKey({"user_id", "family"}), noUniqueKeys())
KORVANE_SQL_DEFINE_ROW(ReadVerdictRow, ReadVerdictsTable, KORVANE_READ_VERDICTS_COLUMNS)
KORVANE_SQL_DEFINE_COMPANION(ReadVerdictsTableCompanion, ReadVerdictsTable)

} // namespace korvane
