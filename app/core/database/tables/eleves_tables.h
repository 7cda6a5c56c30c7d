/*
 * Describes three tables as X-macro column lists, from which the row, companion and table types
 * are declared here and defined in the source file. Students and parents stand on their own, and
 * the third table joins them by holding an id from each. Since one list feeds both the
 * declarations and the definitions, a changed entry reaches the row, the companion and the table
 * together.
 */
#pragma once

// The student register: students, parents and the links between them.

#include "framework/sql/table_macros.h"

namespace korvane {

// The matricule is unique, so a second student with the same one is refused even under a new id.
// etablissementId refers to another table, whereas classeId and parentPrincipalId are nullable and
// carry no reference, so this list doesn't require the class or parent to be stored first.
// lieuNaissance can't be null but has no minimum length, so an empty text fits. A student inserted
// without a statut gets "inscrit".
#define KORVANE_ELEVES_COLUMNS(X)                                                                            \
    X(id, Text, NotNull, noDefault, noConstraint, anyLength)                                                 \
    X(matricule, Text, NotNull, noDefault, unique, lengthBetween(1, 50))                                     \
    X(nom, Text, NotNull, noDefault, noConstraint, lengthBetween(1, 100))                                    \
    X(prenoms, Text, NotNull, noDefault, noConstraint, lengthBetween(1, 200))                                \
    X(dateNaissance, DateTime, NotNull, noDefault, noConstraint, anyLength)                                  \
    X(sexe, Text, NotNull, noDefault, noConstraint, lengthExactly(1))                                        \
    X(lieuNaissance, Text, NotNull, noDefault, noConstraint, lengthAtMost(200))                              \
    X(nationalite, Text, NotNull, defaultText("Nigérienne"), noConstraint, anyLength)                        \
    X(etablissementId, Text, NotNull, noDefault, references("etablissements"), anyLength)                    \
    X(classeId, Text, Nullable, noDefault, noConstraint, anyLength)                                          \
    X(statut, Text, NotNull, defaultText("inscrit"), noConstraint, anyLength)                                \
    X(dateInscription, DateTime, NotNull, defaultNow, noConstraint, anyLength)                               \
    X(parentPrincipalId, Text, Nullable, noDefault, noConstraint, anyLength)                                 \
    X(photoUrl, Text, Nullable, noDefault, noConstraint, anyLength)                                          \
    X(observations, Text, Nullable, noDefault, noConstraint, anyLength)                                      \
    X(createdAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(updatedAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(versionLocale, Integer, NotNull, defaultInt(0), noConstraint, anyLength)                               \
    X(derniereSynchronisation, DateTime, Nullable, noDefault, noConstraint, anyLength)

// A parent needs a name, first names and a telephone of 8 to 20 characters; the other contact
// details may be null. The email has no unique constraint here, so two parents can share one
// address, for example a couple with a common mailbox.
#define KORVANE_PARENTS_COLUMNS(X)                                                                           \
    X(id, Text, NotNull, noDefault, noConstraint, anyLength)                                                 \
    X(nom, Text, NotNull, noDefault, noConstraint, lengthBetween(1, 100))                                    \
    X(prenoms, Text, NotNull, noDefault, noConstraint, lengthBetween(1, 200))                                \
    X(telephone, Text, NotNull, noDefault, noConstraint, lengthBetween(8, 20))                               \
    X(email, Text, Nullable, noDefault, noConstraint, anyLength)                                             \
    X(profession, Text, Nullable, noDefault, noConstraint, anyLength)                                        \
    X(adresse, Text, Nullable, noDefault, noConstraint, anyLength)                                           \
    X(numeroPiece, Text, Nullable, noDefault, noConstraint, anyLength)                                       \
    X(createdAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(updatedAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(versionLocale, Integer, NotNull, defaultInt(0), noConstraint, anyLength)                               \
    X(derniereSynchronisation, DateTime, Nullable, noDefault, noConstraint, anyLength)

// Both ids refer to other tables, so the parent and the student are stored before the link that
// joins them. The primary key in the source file spells these columns parent_id and eleve_id, so
// renaming either entry means changing the key as well. estPrincipal starts as false, and nothing
// in the list ties it to parentPrincipalId in "eleves".
#define KORVANE_PARENTS_ELEVES_COLUMNS(X)                                                                    \
    X(parentId, Text, NotNull, noDefault, references("parents"), anyLength)                                  \
    X(eleveId, Text, NotNull, noDefault, references("eleves"), anyLength)                                    \
    X(lien, Text, NotNull, noDefault, noConstraint, anyLength)                                               \
    X(estPrincipal, Boolean, NotNull, defaultBool(false), noConstraint, anyLength)                           \
    X(createdAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)

KORVANE_SQL_DECLARE_ROW(EleveRow, KORVANE_ELEVES_COLUMNS)
KORVANE_SQL_DECLARE_COMPANION(ElevesTableCompanion, KORVANE_ELEVES_COLUMNS, WithRowId)
KORVANE_SQL_DECLARE_TABLE(ElevesTable, EleveRow, ElevesTableCompanion)

KORVANE_SQL_DECLARE_ROW(ParentRow, KORVANE_PARENTS_COLUMNS)
KORVANE_SQL_DECLARE_COMPANION(ParentsTableCompanion, KORVANE_PARENTS_COLUMNS, WithRowId)
KORVANE_SQL_DECLARE_TABLE(ParentsTable, ParentRow, ParentsTableCompanion)

KORVANE_SQL_DECLARE_ROW(ParentEleveRow, KORVANE_PARENTS_ELEVES_COLUMNS)
KORVANE_SQL_DECLARE_COMPANION(ParentsElevesTableCompanion, KORVANE_PARENTS_ELEVES_COLUMNS, WithRowId)
KORVANE_SQL_DECLARE_TABLE(ParentsElevesTable, ParentEleveRow, ParentsElevesTableCompanion)

} // namespace korvane
