/*
 * Describes two tables as X-macro column lists and declares their row, companion and table types
 * from them. A schedule belongs to a class and an etablissement, and a line belongs to a schedule
 * through grilleId. Rows therefore go in from the top down: the class and etablissement, then the
 * schedule, then its lines.
 */
#pragma once

// Fee schedules and their lines.

#include "framework/sql/table_macros.h"

namespace korvane {

// classeId is required and carries a reference, unlike the optional classeId of "eleves", so a
// schedule can't be stored without its class. A new one is active unless actif is given.
#define KORVANE_GRILLES_TARIFAIRES_COLUMNS(X)                                                                \
    X(id, Text, NotNull, noDefault, noConstraint, anyLength)                                                 \
    X(classeId, Text, NotNull, noDefault, references("classes"), anyLength)                                  \
    X(anneeAcademique, Text, NotNull, noDefault, noConstraint, lengthExactly(9))                             \
    X(etablissementId, Text, NotNull, noDefault, references("etablissements"), anyLength)                    \
    X(actif, Boolean, NotNull, defaultBool(true), noConstraint, anyLength)                                   \
    X(observations, Text, Nullable, noDefault, noConstraint, anyLength)                                      \
    X(createdAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(updatedAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(versionLocale, Integer, NotNull, defaultInt(0), noConstraint, anyLength)                               \
    X(derniereSynchronisation, DateTime, Nullable, noDefault, noConstraint, anyLength)

// montant is a whole number with no default, so a line must state it, even when it is 0. ordre
// falls back to 0, so lines saved without it tie and a sort on ordre alone doesn't settle their
// sequence. The local version and synchronisation columns exist on the schedule only, not on its
// lines.
#define KORVANE_GRILLES_LIGNES_COLUMNS(X)                                                                    \
    X(id, Text, NotNull, noDefault, noConstraint, anyLength)                                                 \
    X(grilleId, Text, NotNull, noDefault, references("grilles_tarifaires"), anyLength)                       \
    X(type, Text, NotNull, noDefault, noConstraint, anyLength)                                               \
    X(libelle, Text, NotNull, noDefault, noConstraint, lengthBetween(1, 200))                                \
    X(montant, Integer, NotNull, noDefault, noConstraint, anyLength)                                         \
    X(dateEcheance, DateTime, Nullable, noDefault, noConstraint, anyLength)                                  \
    X(obligatoire, Boolean, NotNull, defaultBool(true), noConstraint, anyLength)                             \
    X(ordre, Integer, NotNull, defaultInt(0), noConstraint, anyLength)                                       \
    X(createdAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(updatedAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)

KORVANE_SQL_DECLARE_ROW(GrilleTarifaireRow, KORVANE_GRILLES_TARIFAIRES_COLUMNS)
KORVANE_SQL_DECLARE_COMPANION(GrillesTarifairesTableCompanion, KORVANE_GRILLES_TARIFAIRES_COLUMNS, WithRowId)
KORVANE_SQL_DECLARE_TABLE(GrillesTarifairesTable, GrilleTarifaireRow, GrillesTarifairesTableCompanion)

KORVANE_SQL_DECLARE_ROW(GrilleLigneRow, KORVANE_GRILLES_LIGNES_COLUMNS)
KORVANE_SQL_DECLARE_COMPANION(GrillesLignesTableCompanion, KORVANE_GRILLES_LIGNES_COLUMNS, WithRowId)
KORVANE_SQL_DECLARE_TABLE(GrillesLignesTable, GrilleLigneRow, GrillesLignesTableCompanion)

} // namespace korvane
