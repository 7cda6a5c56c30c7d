/*
 * Describes four related tables as X-macro lists, then expands each list into a row type, a
 * companion and a table type. An X entry gives, in order, the column's name, type, nullability,
 * default, constraint and length bound. The lists are expanded again where the tables are defined,
 * so one edit here reaches the row, the companion and the table together. The references form a
 * chain: a grade points to a class subject and a period, and a class subject points to a subject.
 */
#pragma once

// Subjects, their assignment to classes, evaluation periods and grades.

#include "framework/sql/table_macros.h"

namespace korvane {

// Only the last entry of a list has no trailing backslash. A line comment put between entries
// would swallow the columns after it, because the preprocessor joins lines before it removes
// comments. defaultNow fills createdAt and updatedAt when a row is inserted without them; a
// default does nothing on an update, so the code that changes a row has to set updatedAt and
// versionLocale itself.
#define KORVANE_MATIERES_COLUMNS(X)                                                                          \
    X(id, Text, NotNull, noDefault, noConstraint, anyLength)                                                 \
    X(code, Text, NotNull, noDefault, noConstraint, lengthBetween(1, 8))                                     \
    X(libelle, Text, NotNull, noDefault, noConstraint, lengthBetween(2, 100))                                \
    X(etablissementId, Text, NotNull, noDefault, references("etablissements"), anyLength)                    \
    X(actif, Boolean, NotNull, defaultBool(true), noConstraint, anyLength)                                   \
    X(observations, Text, Nullable, noDefault, noConstraint, anyLength)                                      \
    X(createdAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(updatedAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(versionLocale, Integer, NotNull, defaultInt(0), noConstraint, anyLength)                               \
    X(derniereSynchronisation, DateTime, Nullable, noDefault, noConstraint, anyLength)

// Gives a subject to a class for one academic year. The year is text of exactly nine characters:
// 2024-2025 fits, 2024-25 with its seven does not. The year is part of the unique key, so the same
// subject and class can come back the next year as a new row. enseignantId is nullable and outside
// that key, so a row can exist before a teacher is named, and a second teacher cannot be given a
// second row for the same year.
#define KORVANE_MATIERES_CLASSES_COLUMNS(X)                                                                  \
    X(id, Text, NotNull, noDefault, noConstraint, anyLength)                                                 \
    X(matiereId, Text, NotNull, noDefault, references("matieres"), anyLength)                                \
    X(classeId, Text, NotNull, noDefault, references("classes"), anyLength)                                  \
    X(coefficient, Integer, NotNull, noDefault, noConstraint, anyLength)                                     \
    X(anneeAcademique, Text, NotNull, noDefault, noConstraint, lengthExactly(9))                             \
    X(enseignantId, Text, Nullable, noDefault, references("users"), anyLength)                               \
    X(actif, Boolean, NotNull, defaultBool(true), noConstraint, anyLength)                                   \
    X(createdAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(updatedAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(versionLocale, Integer, NotNull, defaultInt(0), noConstraint, anyLength)                               \
    X(derniereSynchronisation, DateTime, Nullable, noDefault, noConstraint, anyLength)

// ordre is a rank within one type, year and establishment, as the unique key joins those four
// columns: two types can each have a period of rank 1. Both dates are required, so a period
// without an end cannot be stored. A row inserted without statut starts as "ouverte".
#define KORVANE_PERIODES_EVALUATION_COLUMNS(X)                                                               \
    X(id, Text, NotNull, noDefault, noConstraint, anyLength)                                                 \
    X(type, Text, NotNull, noDefault, noConstraint, anyLength)                                               \
    X(ordre, Integer, NotNull, noDefault, noConstraint, anyLength)                                           \
    X(libelle, Text, NotNull, noDefault, noConstraint, lengthBetween(1, 60))                                 \
    X(dateDebut, DateTime, NotNull, noDefault, noConstraint, anyLength)                                      \
    X(dateFin, DateTime, NotNull, noDefault, noConstraint, anyLength)                                        \
    X(anneeAcademique, Text, NotNull, noDefault, noConstraint, lengthExactly(9))                             \
    X(etablissementId, Text, NotNull, noDefault, references("etablissements"), anyLength)                    \
    X(statut, Text, NotNull, defaultText("ouverte"), noConstraint, anyLength)                                \
    X(createdAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(updatedAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(versionLocale, Integer, NotNull, defaultInt(0), noConstraint, anyLength)                               \
    X(derniereSynchronisation, DateTime, Nullable, noDefault, noConstraint, anyLength)

// One student has at most one grade for a class subject in a period, whatever the id, so a second
// insert for the same three values conflicts. valeur cannot be null and defaults to 0.0, so a row
// for an absent student still holds a number. Read absent first: 0.0 with absent false is a grade
// of zero, while 0.0 with absent true is not a result.
#define KORVANE_NOTES_COLUMNS(X)                                                                             \
    X(id, Text, NotNull, noDefault, noConstraint, anyLength)                                                 \
    X(eleveId, Text, NotNull, noDefault, references("eleves"), anyLength)                                    \
    X(matiereClasseId, Text, NotNull, noDefault, references("matieres_classes"), anyLength)                  \
    X(periodeId, Text, NotNull, noDefault, references("periodes_evaluation"), anyLength)                     \
    X(valeur, Real, NotNull, defaultReal(0.0), noConstraint, anyLength)                                      \
    X(dateAttribution, DateTime, NotNull, defaultNow, noConstraint, anyLength)                               \
    X(encodeePar, Text, NotNull, noDefault, references("users"), anyLength)                                  \
    X(observation, Text, Nullable, noDefault, noConstraint, anyLength)                                       \
    X(absent, Boolean, NotNull, defaultBool(false), noConstraint, anyLength)                                 \
    X(createdAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(updatedAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(versionLocale, Integer, NotNull, defaultInt(0), noConstraint, anyLength)                               \
    X(derniereSynchronisation, DateTime, Nullable, noDefault, noConstraint, anyLength)

// The row and the companion come before the table in each group, because the table macro takes
// both names. WithRowId gives the companion a rowid slot, as the key here is text and not the
// integer row id itself.
KORVANE_SQL_DECLARE_ROW(MatiereRow, KORVANE_MATIERES_COLUMNS)
KORVANE_SQL_DECLARE_COMPANION(MatieresTableCompanion, KORVANE_MATIERES_COLUMNS, WithRowId)
KORVANE_SQL_DECLARE_TABLE(MatieresTable, MatiereRow, MatieresTableCompanion)

KORVANE_SQL_DECLARE_ROW(MatiereClasseRow, KORVANE_MATIERES_CLASSES_COLUMNS)
KORVANE_SQL_DECLARE_COMPANION(MatieresClassesTableCompanion, KORVANE_MATIERES_CLASSES_COLUMNS, WithRowId)
KORVANE_SQL_DECLARE_TABLE(MatieresClassesTable, MatiereClasseRow, MatieresClassesTableCompanion)

KORVANE_SQL_DECLARE_ROW(PeriodeEvaluationRow, KORVANE_PERIODES_EVALUATION_COLUMNS)
KORVANE_SQL_DECLARE_COMPANION(PeriodesEvaluationTableCompanion, KORVANE_PERIODES_EVALUATION_COLUMNS,
                              WithRowId)
KORVANE_SQL_DECLARE_TABLE(PeriodesEvaluationTable, PeriodeEvaluationRow, PeriodesEvaluationTableCompanion)

KORVANE_SQL_DECLARE_ROW(NoteRow, KORVANE_NOTES_COLUMNS)
KORVANE_SQL_DECLARE_COMPANION(NotesTableCompanion, KORVANE_NOTES_COLUMNS, WithRowId)
KORVANE_SQL_DECLARE_TABLE(NotesTable, NoteRow, NotesTableCompanion)

} // namespace korvane
