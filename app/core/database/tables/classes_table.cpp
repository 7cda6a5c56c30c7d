/*
 * Generates the definitions behind the header's row, companion and table types from its column
 * list, keyed by id.
 */
#include "core/database/tables/classes_table.h"

#include "framework/sql/field_support.h"

namespace korvane {

KORVANE_SQL_DEFINE_TABLE(ClassesTable, "classes", KORVANE_CLASSES_COLUMNS, primaryKey({"id"}), noUniqueKeys())
KORVANE_SQL_DEFINE_ROW(ClasseRow, ClassesTable, KORVANE_CLASSES_COLUMNS)
KORVANE_SQL_DEFINE_COMPANION(ClassesTableCompanion, ClassesTable)

} // namespace korvane
