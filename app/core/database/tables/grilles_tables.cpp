/*
 * Generates the definitions of the fee schedules and their lines from the header's column lists.
 * Both tables are keyed by id alone, with no further unique keys, so two schedules for the same
 * class and year are told apart by id.
 */
#include "core/database/tables/grilles_tables.h"

#include "framework/sql/field_support.h"

namespace korvane {

KORVANE_SQL_DEFINE_TABLE(GrillesTarifairesTable, "grilles_tarifaires", KORVANE_GRILLES_TARIFAIRES_COLUMNS,
                         primaryKey({"id"}), noUniqueKeys())
KORVANE_SQL_DEFINE_ROW(GrilleTarifaireRow, GrillesTarifairesTable, KORVANE_GRILLES_TARIFAIRES_COLUMNS)
KORVANE_SQL_DEFINE_COMPANION(GrillesTarifairesTableCompanion, GrillesTarifairesTable)

KORVANE_SQL_DEFINE_TABLE(GrillesLignesTable, "grilles_lignes", KORVANE_GRILLES_LIGNES_COLUMNS,
                         primaryKey({"id"}), noUniqueKeys())
KORVANE_SQL_DEFINE_ROW(GrilleLigneRow, GrillesLignesTable, KORVANE_GRILLES_LIGNES_COLUMNS)
KORVANE_SQL_DEFINE_COMPANION(GrillesLignesTableCompanion, GrillesLignesTable)

} // namespace korvane
