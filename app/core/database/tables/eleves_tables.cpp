/*
 * Generates the definitions of the student register from the header's column lists. Students and
 * parents are keyed by id, but a link is keyed by its parent and student together: a student can
 * have several parents and a parent several students, while the same pair is stored once.
 */
#include "core/database/tables/eleves_tables.h"

#include "framework/sql/field_support.h"

namespace korvane {

KORVANE_SQL_DEFINE_TABLE(ElevesTable, "eleves", KORVANE_ELEVES_COLUMNS, primaryKey({"id"}), noUniqueKeys())
KORVANE_SQL_DEFINE_ROW(EleveRow, ElevesTable, KORVANE_ELEVES_COLUMNS)
KORVANE_SQL_DEFINE_COMPANION(ElevesTableCompanion, ElevesTable)

KORVANE_SQL_DEFINE_TABLE(ParentsTable, "parents", KORVANE_PARENTS_COLUMNS, primaryKey({"id"}), noUniqueKeys())
KORVANE_SQL_DEFINE_ROW(ParentRow, ParentsTable, KORVANE_PARENTS_COLUMNS)
KORVANE_SQL_DEFINE_COMPANION(ParentsTableCompanion, ParentsTable)

KORVANE_SQL_DEFINE_TABLE(ParentsElevesTable, "parents_eleves", KORVANE_PARENTS_ELEVES_COLUMNS,
                         primaryKey({"parent_id", "eleve_id"}), noUniqueKeys())
KORVANE_SQL_DEFINE_ROW(ParentEleveRow, ParentsElevesTable, KORVANE_PARENTS_ELEVES_COLUMNS)
KORVANE_SQL_DEFINE_COMPANION(ParentsElevesTableCompanion, ParentsElevesTable)

} // namespace korvane
