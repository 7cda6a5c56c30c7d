/*
 * Lists the columns of "classes" once, as an X-macro, and hands that list to the macros that
 * declare the row and companion types. The source file passes the same list to the defining
 * macros, so a column is added or changed in one place and the declarations and definitions stay
 * in step.
 */
#pragma once

// The classes of the offline-capable classes feature.

#include "framework/sql/table_macros.h"

namespace korvane {

// An entry gives, in order, the column's name, type, nullability, default, constraint and length
// rule. Only filiere and derniereSynchronisation may be null. Columns with a default can be left
// out of an insert: effectifMax then becomes 60 and effectifActuel 0.
#define KORVANE_CLASSES_COLUMNS(X)                                                                           \
    X(id, Text, NotNull, noDefault, noConstraint, anyLength)                                                 \
    X(nom, Text, NotNull, noDefault, noConstraint, lengthBetween(1, 50))                                     \
    X(niveau, Text, NotNull, noDefault, noConstraint, anyLength)                                             \
    X(filiere, Text, Nullable, noDefault, noConstraint, anyLength)                                           \
    X(anneeAcademique, Text, NotNull, noDefault, noConstraint, lengthExactly(9))                             \
    X(etablissementId, Text, NotNull, noDefault, references("etablissements"), anyLength)                    \
    X(effectifMax, Integer, NotNull, defaultInt(60), noConstraint, anyLength)                                \
    X(effectifActuel, Integer, NotNull, defaultInt(0), noConstraint, anyLength)                              \
    X(actif, Boolean, NotNull, defaultBool(true), noConstraint, anyLength)                                   \
    X(createdAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(updatedAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(versionLocale, Integer, NotNull, defaultInt(0), noConstraint, anyLength)                               \
    X(derniereSynchronisation, DateTime, Nullable, noDefault, noConstraint, anyLength)

KORVANE_SQL_DECLARE_ROW(ClasseRow, KORVANE_CLASSES_COLUMNS)
KORVANE_SQL_DECLARE_COMPANION(ClassesTableCompanion, KORVANE_CLASSES_COLUMNS, WithRowId)
KORVANE_SQL_DECLARE_TABLE(ClassesTable, ClasseRow, ClassesTableCompanion)

} // namespace korvane
