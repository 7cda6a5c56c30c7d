/*
 * Lists the columns of three tables and expands them into row and table types, with companions for
 * the two that are written. No column here references another table, so rows of the three can be
 * stored in any order. The DateTime columns are a different form from the integer updatedAt of
 * sync_metadata and read_verdicts, which hold Unix milliseconds, so the two kinds need converting
 * before they are compared.
 */
#pragma once

// The first tables of the schema: the signed-in user's cached account, the establishment
// placeholders and the audit log (created, never written).

#include "framework/sql/table_macros.h"

namespace korvane {

// email is unique as well as id, so caching an account under a new id while an old row still has
// the same address conflicts. etablissementId is nullable and carries no reference, unlike the
// same column in the subject and payment tables: an account can be stored with no establishment,
// or before its establishment has a row. nom and prenom need at least one character each, so an
// empty string is outside their bounds.
#define KORVANE_USERS_COLUMNS(X)                                                                             \
    X(id, Text, NotNull, noDefault, noConstraint, anyLength)                                                 \
    X(email, Text, NotNull, noDefault, unique, anyLength)                                                    \
    X(nom, Text, NotNull, noDefault, noConstraint, lengthBetween(1, 100))                                    \
    X(prenom, Text, NotNull, noDefault, noConstraint, lengthBetween(1, 100))                                 \
    X(role, Text, NotNull, noDefault, noConstraint, anyLength)                                               \
    X(etablissementId, Text, Nullable, noDefault, noConstraint, anyLength)                                   \
    X(telephone, Text, Nullable, noDefault, noConstraint, anyLength)                                         \
    X(photoUrl, Text, Nullable, noDefault, noConstraint, anyLength)                                          \
    X(actif, Boolean, NotNull, defaultBool(true), noConstraint, anyLength)                                   \
    X(derniereConnexion, DateTime, Nullable, noDefault, noConstraint, anyLength)                             \
    X(createdAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(updatedAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(versionLocale, Integer, NotNull, defaultInt(0), noConstraint, anyLength)                               \
    X(derniereSynchronisation, DateTime, Nullable, noDefault, noConstraint, anyLength)

// The companion's insert form sets only id, nom and type, which works because each other column is
// nullable or has a default. A new NotNull column without a default would break that form until it
// is added there too. nom takes 2 to 200 characters, so a one-letter placeholder does not fit.
// codeMinistere is both unique and nullable: SQL's usual rule treats nulls as distinct, so many
// establishments can leave it empty while two equal codes conflict.
#define KORVANE_ETABLISSEMENTS_COLUMNS(X)                                                                    \
    X(id, Text, NotNull, noDefault, noConstraint, anyLength)                                                 \
    X(nom, Text, NotNull, noDefault, noConstraint, lengthBetween(2, 200))                                    \
    X(sigle, Text, Nullable, noDefault, noConstraint, lengthAtMost(20))                                      \
    X(type, Text, NotNull, noDefault, noConstraint, anyLength)                                               \
    X(adresse, Text, Nullable, noDefault, noConstraint, anyLength)                                           \
    X(ville, Text, Nullable, noDefault, noConstraint, anyLength)                                             \
    X(region, Text, Nullable, noDefault, noConstraint, anyLength)                                            \
    X(telephone, Text, Nullable, noDefault, noConstraint, anyLength)                                         \
    X(email, Text, Nullable, noDefault, noConstraint, anyLength)                                             \
    X(logoPath, Text, Nullable, noDefault, noConstraint, anyLength)                                          \
    X(anneeAcademiqueActive, Text, Nullable, noDefault, noConstraint, anyLength)                             \
    X(codeMinistere, Text, Nullable, noDefault, unique, anyLength)                                           \
    X(actif, Boolean, NotNull, defaultBool(true), noConstraint, anyLength)                                   \
    X(createdAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(updatedAt, DateTime, NotNull, defaultNow, noConstraint, anyLength)                                     \
    X(versionLocale, Integer, NotNull, defaultInt(0), noConstraint, anyLength)                               \
    X(derniereSynchronisation, DateTime, Nullable, noDefault, noConstraint, anyLength)

// An entry needs an id, an action, an entity type and a description; timestamp fills itself in on
// insert. The account columns are nullable and without references, so an entry can exist with no
// account or with one that is not in users. The email and role are held in the entry itself, so a
// later change to the users row does not alter them. timestamp is a DateTime here, but a plain
// integer in sync_queue.
#define KORVANE_AUDIT_LOGS_COLUMNS(X)                                                                        \
    X(id, Text, NotNull, noDefault, noConstraint, anyLength)                                                 \
    X(userId, Text, Nullable, noDefault, noConstraint, anyLength)                                            \
    X(userEmail, Text, Nullable, noDefault, noConstraint, anyLength)                                         \
    X(userRole, Text, Nullable, noDefault, noConstraint, anyLength)                                          \
    X(action, Text, NotNull, noDefault, noConstraint, anyLength)                                             \
    X(entityType, Text, NotNull, noDefault, noConstraint, anyLength)                                         \
    X(entityId, Text, Nullable, noDefault, noConstraint, anyLength)                                          \
    X(description, Text, NotNull, noDefault, noConstraint, anyLength)                                        \
    X(metadata, Text, Nullable, noDefault, noConstraint, anyLength)                                          \
    X(ipAddress, Text, Nullable, noDefault, noConstraint, anyLength)                                         \
    X(userAgent, Text, Nullable, noDefault, noConstraint, anyLength)                                         \
    X(etablissementId, Text, Nullable, noDefault, noConstraint, anyLength)                                   \
    X(timestamp, DateTime, NotNull, defaultNow, noConstraint, anyLength)

// The companion macro accepts extra member declarations after the row-id choice, which is how the
// establishment insert form gets into its class. The commas between its parameters do not split
// the macro's arguments because they sit inside parentheses.
KORVANE_SQL_DECLARE_ROW(UserRow, KORVANE_USERS_COLUMNS)
KORVANE_SQL_DECLARE_COMPANION(UsersTableCompanion, KORVANE_USERS_COLUMNS, WithRowId)
KORVANE_SQL_DECLARE_TABLE(UsersTable, UserRow, UsersTableCompanion)

KORVANE_SQL_DECLARE_ROW(EtablissementRow, KORVANE_ETABLISSEMENTS_COLUMNS)
KORVANE_SQL_DECLARE_COMPANION(EtablissementsTableCompanion, KORVANE_ETABLISSEMENTS_COLUMNS, WithRowId,
                              // The insert form: id, nom and type present, every other slot absent.
                              static EtablissementsTableCompanion insert(QString id, QString nom,
                                                                         QString type);)
KORVANE_SQL_DECLARE_TABLE(EtablissementsTable, EtablissementRow, EtablissementsTableCompanion)

// Nothing writes audit_logs, so it has no companion.
KORVANE_SQL_DECLARE_ROW(AuditLogRow, KORVANE_AUDIT_LOGS_COLUMNS)
KORVANE_SQL_DECLARE_TABLE(AuditLogsTable, AuditLogRow, void)

} // namespace korvane
