/*
 * Lists the columns of three tables and expands each list into its row, companion and table types.
 * An allocation row points to the payment it divides and to the fee line it goes to, while
 * payments and scholarships each point to a student and an establishment. Referenced tables are
 * named by their SQL strings, so this header does not include the ones that declare eleves, users
 * or grilles_lignes. Renaming one of those tables means changing the strings here, which the
 * compiler does not check.
 */
#pragma once

// Payments, their allocations to fee lines, and students' scholarships and discounts.

#include "framework/sql/table_macros.h"

namespace korvane {

// numeroRecu is unique over the whole table, not per establishment, so two establishments sharing
// one store cannot both use receipt 001. montantTotal is an integer and holds no fraction. Up to
// three accounts are linked to a payment: encaissePar is required, creePar and validePar may be
// null. The validation and cancellation columns are nullable as well, so a new payment can leave
// them empty. statut falls back to "enregistre", ten characters and so within its bound of 1 to
// 20.
#define KORVANE_PAIEMENTS_COLUMNS(X)                                                                         \
    X(id, Text, NotNull, noDefault, noConstraint, anyLength)                                                 \
    X(numeroRecu, Text, NotNull, noDefault, unique, lengthBetween(1, 30))                                    \
    X(eleveId, Text, NotNull, noDefault, references("eleves"), anyLength)                                    \
    X(etablissementId, Text, NotNull, noDefault, references("etablissements"), anyLength)                    \
    X(anneeAcademique, Text, NotNull, noDefault, noConstraint, lengthExactly(9))                             \
    X(montantTotal, Integer, NotNull, noDefault, noConstraint, anyLength)                                    \
    X(mode, Text, NotNull, noDefault, noConstraint, lengthBetween(1, 30))                                    \
    X(statut, Text, NotNull, defaultText("enregistre"), noConstraint, lengthBetween(1, 20))                  \
    X(datePaiement, DateTime, NotNull, noDefault, noConstraint, anyLength)                                   \
    X(encaissePar, Text, NotNull, noDefault, references("users"), anyLength)                                 \
    X(creePar, Text, Nullable, noDefault, references("users"), anyLength)                                    \
    X(referenceTransaction, Text, Nullable, noDefault, noConstraint, anyLength)                              \
    X(numeroTelephoneEmetteur, Text, Nullable, noDefault, noConstraint, anyLength)                           \
    X(observations, Text, Nullable, noDefault, noConstraint, anyLength)                                      \
    X(dateValidation, DateTime, Nullable, noDefault, noConstraint, anyLength)                                \
    X(validePar, Text, Nullable, noDefault, references("users"), anyLength)                                  \
    X(dateAnnulation, DateTime, Nullable, noDefault, noConstraint, anyLength)                                \
    X(motifAnnulation, Text, Nullable, noDefault, noConstraint, anyLength)                                   \
    X(createdAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(updatedAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(versionLocale, Integer, NotNull, defaultInt(0), noConstraint, anyLength)                               \
    X(derniereSynchronisation, DateTime, Nullable, noDefault, noConstraint, anyLength)

// Splits a payment over fee lines: one of 50000 can have a row of 30000 for one line and a row of
// 20000 for another. No unique key covers the pair of payment and line, so code that wants the
// amount for a line should add up the rows and not expect a single one. Rows inserted without
// ordre all get 0, and sorting by ordre alone leaves their order open. These rows have no
// updatedAt, version or synchronisation date of their own.
#define KORVANE_IMPUTATIONS_PAIEMENTS_COLUMNS(X)                                                             \
    X(id, Text, NotNull, noDefault, noConstraint, anyLength)                                                 \
    X(paiementId, Text, NotNull, noDefault, references("paiements"), anyLength)                              \
    X(grilleLigneId, Text, NotNull, noDefault, references("grilles_lignes"), anyLength)                      \
    X(montantImpute, Integer, NotNull, noDefault, noConstraint, anyLength)                                   \
    X(ordre, Integer, NotNull, defaultInt(0), noConstraint, anyLength)                                       \
    X(createdAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)

// montant and pourcentage are both nullable, so the columns allow a row with either one, both or
// neither, and a reader has to test each for null before computing with it. montant is a whole
// number, pourcentage a real. Nothing makes the student and year unique together, so one student
// can hold several entries for the same year, and a lookup must expect a list.
#define KORVANE_BOURSES_REMISES_COLUMNS(X)                                                                   \
    X(id, Text, NotNull, noDefault, noConstraint, anyLength)                                                 \
    X(categorie, Text, NotNull, noDefault, noConstraint, lengthBetween(1, 10))                               \
    X(type, Text, NotNull, noDefault, noConstraint, lengthBetween(1, 30))                                    \
    X(eleveId, Text, NotNull, noDefault, references("eleves"), anyLength)                                    \
    X(etablissementId, Text, NotNull, noDefault, references("etablissements"), anyLength)                    \
    X(anneeAcademique, Text, NotNull, noDefault, noConstraint, lengthExactly(9))                             \
    X(libelle, Text, Nullable, noDefault, noConstraint, anyLength)                                           \
    X(montant, Integer, Nullable, noDefault, noConstraint, anyLength)                                        \
    X(pourcentage, Real, Nullable, noDefault, noConstraint, anyLength)                                       \
    X(limitesAuxTypes, Text, Nullable, noDefault, noConstraint, anyLength)                                   \
    X(organismeFinanceur, Text, Nullable, noDefault, noConstraint, anyLength)                                \
    X(observations, Text, Nullable, noDefault, noConstraint, anyLength)                                      \
    X(actif, Boolean, NotNull, defaultBool(true), noConstraint, anyLength)                                   \
    X(createdAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(updatedAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(versionLocale, Integer, NotNull, defaultInt(0), noConstraint, anyLength)                               \
    X(derniereSynchronisation, DateTime, Nullable, noDefault, noConstraint, anyLength)

// A text primary key leaves the row id as a separate value, hence WithRowId on the companions. Row
// types are declared first because the table macro names them.
KORVANE_SQL_DECLARE_ROW(PaiementRow, KORVANE_PAIEMENTS_COLUMNS)
KORVANE_SQL_DECLARE_COMPANION(PaiementsTableCompanion, KORVANE_PAIEMENTS_COLUMNS, WithRowId)
KORVANE_SQL_DECLARE_TABLE(PaiementsTable, PaiementRow, PaiementsTableCompanion)

KORVANE_SQL_DECLARE_ROW(ImputationPaiementRow, KORVANE_IMPUTATIONS_PAIEMENTS_COLUMNS)
KORVANE_SQL_DECLARE_COMPANION(ImputationsPaiementsTableCompanion, KORVANE_IMPUTATIONS_PAIEMENTS_COLUMNS,
                              WithRowId)
KORVANE_SQL_DECLARE_TABLE(ImputationsPaiementsTable, ImputationPaiementRow,
                          ImputationsPaiementsTableCompanion)

// Nothing writes bourses_remises, so it has no companion.
KORVANE_SQL_DECLARE_ROW(BourseRemiseRow, KORVANE_BOURSES_REMISES_COLUMNS)
KORVANE_SQL_DECLARE_COMPANION(BoursesRemisesTableCompanion, KORVANE_BOURSES_REMISES_COLUMNS, WithRowId)
KORVANE_SQL_DECLARE_TABLE(BoursesRemisesTable, BourseRemiseRow, BoursesRemisesTableCompanion)

} // namespace korvane
