/*
 * Creates the table of account names and upserts into it, on the caller's connection; the table
 * must exist before a name is written.
 */
#include "core/database/daos/known_accounts_dao.h"

namespace korvane {

void KnownAccountsDao::createOn(sql::Connection& c) {
    c.execute(
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"known_accounts\" (\"id\" TEXT NOT NULL PRIMARY KEY, "
                       "\"name\" TEXT NOT NULL)"));
}

void KnownAccountsDao::rememberOn(sql::Connection& c, const QString& id, const QString& name) {
    // A repeated id updates its row's name instead of failing on the primary key.
    c.execute(QStringLiteral("INSERT INTO \"known_accounts\" (\"id\", \"name\") VALUES (?, ?) "
                             "ON CONFLICT (\"id\") DO UPDATE SET \"name\" = excluded.\"name\""),
              {id, name});
}

} // namespace korvane
