/*
 * Turns the four column lists of the matching header into table, row and companion definitions.
 * Each group runs the same way: the table macro takes the SQL name, the column list and the keys,
 * then the row and companion macros name that table. The row macro takes the column list again, so
 * both must be given the same one.
 */
#include "core/database/tables/notes_tables.h"

#include "framework/sql/field_support.h"

namespace korvane {

// Key columns are plain strings in snake case, so etablissementId in the header is
// etablissement_id here and a rename must touch both. The code MATH can exist once in each
// establishment.
KORVANE_SQL_DEFINE_TABLE(MatieresTable, "matieres", KORVANE_MATIERES_COLUMNS, primaryKey({"id"}),
                         uniqueKeys({{"code", "etablissement_id"}}))
KORVANE_SQL_DEFINE_ROW(MatiereRow, MatieresTable, KORVANE_MATIERES_COLUMNS)
KORVANE_SQL_DEFINE_COMPANION(MatieresTableCompanion, MatieresTable)

KORVANE_SQL_DEFINE_TABLE(MatieresClassesTable, "matieres_classes", KORVANE_MATIERES_CLASSES_COLUMNS,
                         primaryKey({"id"}), uniqueKeys({{"matiere_id", "classe_id", "annee_academique"}}))
KORVANE_SQL_DEFINE_ROW(MatiereClasseRow, MatieresClassesTable, KORVANE_MATIERES_CLASSES_COLUMNS)
KORVANE_SQL_DEFINE_COMPANION(MatieresClassesTableCompanion, MatieresClassesTable)

KORVANE_SQL_DEFINE_TABLE(PeriodesEvaluationTable, "periodes_evaluation", KORVANE_PERIODES_EVALUATION_COLUMNS,
                         primaryKey({"id"}),
                         uniqueKeys({{"type", "ordre", "annee_academique", "etablissement_id"}}))
KORVANE_SQL_DEFINE_ROW(PeriodeEvaluationRow, PeriodesEvaluationTable, KORVANE_PERIODES_EVALUATION_COLUMNS)
KORVANE_SQL_DEFINE_COMPANION(PeriodesEvaluationTableCompanion, PeriodesEvaluationTable)

KORVANE_SQL_DEFINE_TABLE(NotesTable, "notes", KORVANE_NOTES_COLUMNS, primaryKey({"id"}),
                         uniqueKeys({{"eleve_id", "matiere_classe_id", "periode_id"}}))
KORVANE_SQL_DEFINE_ROW(NoteRow, NotesTable, KORVANE_NOTES_COLUMNS)
KORVANE_SQL_DEFINE_COMPANION(NotesTableCompanion, NotesTable)

} // namespace korvane
