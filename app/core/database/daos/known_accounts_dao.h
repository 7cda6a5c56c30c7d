#pragma once

#include "framework/sql/connection.h"

#include <QString>

namespace korvane {

// The accounts that signed in on this computer, by id, with the name to show for them (table
// known_accounts, made at every opening): a change waiting behind another account's change names
// that account, who may have signed out long ago. The `on` forms run inside a caller's
// transaction.
class KnownAccountsDao {
public:
    // The table, when the store lacks it.
    static void createOn(sql::Connection& c);
    // Keeps the account's name, replacing an earlier one.
    static void rememberOn(sql::Connection& c, const QString& id, const QString& name);
};

} // namespace korvane
