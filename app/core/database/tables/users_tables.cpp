/*
 * Defines the users, etablissements and audit_logs tables from the header's column lists, plus a
 * short insert form for establishments.
 */
#include "core/database/tables/users_tables.h"

#include "framework/sql/field_support.h"

namespace korvane {

KORVANE_SQL_DEFINE_TABLE(UsersTable, "users", KORVANE_USERS_COLUMNS, primaryKey({"id"}), noUniqueKeys())
KORVANE_SQL_DEFINE_ROW(UserRow, UsersTable, KORVANE_USERS_COLUMNS)
KORVANE_SQL_DEFINE_COMPANION(UsersTableCompanion, UsersTable)

KORVANE_SQL_DEFINE_TABLE(EtablissementsTable, "etablissements", KORVANE_ETABLISSEMENTS_COLUMNS,
                         primaryKey({"id"}), noUniqueKeys())
KORVANE_SQL_DEFINE_ROW(EtablissementRow, EtablissementsTable, KORVANE_ETABLISSEMENTS_COLUMNS)
KORVANE_SQL_DEFINE_COMPANION(EtablissementsTableCompanion, EtablissementsTable)

EtablissementsTableCompanion EtablissementsTableCompanion::insert(QString id, QString nom, QString type) {
    // These three are the columns with neither a default nor permission to be null, so they are
    // enough for a valid row.
    EtablissementsTableCompanion c;
    c.id = std::move(id);
    c.nom = std::move(nom);
    c.type = std::move(type);
    return c;
}

// Has no companion definition to match, because the header declares this table with void in the
// companion's place.
KORVANE_SQL_DEFINE_TABLE(AuditLogsTable, "audit_logs", KORVANE_AUDIT_LOGS_COLUMNS, primaryKey({"id"}),
                         noUniqueKeys())
KORVANE_SQL_DEFINE_ROW(AuditLogRow, AuditLogsTable, KORVANE_AUDIT_LOGS_COLUMNS)

} // namespace korvane
