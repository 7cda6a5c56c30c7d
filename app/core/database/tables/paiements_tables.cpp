/*
 * Defines the tables for payments, allocations and scholarships from the header's column lists.
 * They share the shape of a text id as primary key and no key over several columns.
 */
#include "core/database/tables/paiements_tables.h"

#include "framework/sql/field_support.h"

namespace korvane {

// No table-level unique key is needed for receipts, since the column list already marks numeroRecu
// as unique. Adding a multi-column key would mean writing its SQL names here.
KORVANE_SQL_DEFINE_TABLE(PaiementsTable, "paiements", KORVANE_PAIEMENTS_COLUMNS, primaryKey({"id"}),
                         noUniqueKeys())
KORVANE_SQL_DEFINE_ROW(PaiementRow, PaiementsTable, KORVANE_PAIEMENTS_COLUMNS)
KORVANE_SQL_DEFINE_COMPANION(PaiementsTableCompanion, PaiementsTable)

KORVANE_SQL_DEFINE_TABLE(ImputationsPaiementsTable, "imputations_paiements",
                         KORVANE_IMPUTATIONS_PAIEMENTS_COLUMNS, primaryKey({"id"}), noUniqueKeys())
KORVANE_SQL_DEFINE_ROW(ImputationPaiementRow, ImputationsPaiementsTable,
                       KORVANE_IMPUTATIONS_PAIEMENTS_COLUMNS)
KORVANE_SQL_DEFINE_COMPANION(ImputationsPaiementsTableCompanion, ImputationsPaiementsTable)

KORVANE_SQL_DEFINE_TABLE(BoursesRemisesTable, "bourses_remises", KORVANE_BOURSES_REMISES_COLUMNS,
                         primaryKey({"id"}), noUniqueKeys())
KORVANE_SQL_DEFINE_ROW(BourseRemiseRow, BoursesRemisesTable, KORVANE_BOURSES_REMISES_COLUMNS)
KORVANE_SQL_DEFINE_COMPANION(BoursesRemisesTableCompanion, BoursesRemisesTable)

} // namespace korvane
