#pragma once

#include "core/database/app_database.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace korvane {

// The data-access object of "users": caches, finds and drops the signed-in account. It holds
// no state and opens no transaction; the `on` forms run the same statements inside a caller's
// transaction.
class UsersDao {
public:
    explicit UsersDao(AppDatabase& database)
        : db_(&database) {}

    AppDatabase& attachedDatabase() const { return *db_; }
    UsersTableTable& usersTable() const { return db_->usersTable(); }

    // Inserts the account, or updates the present columns of the row with its id. Gives the
    // connection's last inserted row id. An e-mail stored under another id fails (UNIQUE).
    QCoro::Task<qint64> upsert(UsersTableCompanion companion);
    QCoro::Task<std::optional<UserRow>> findById(QString id);
    // The number of rows deleted, 0 or 1.
    QCoro::Task<qint64> deleteById(QString id);

    static qint64 upsertOn(sql::Connection& c, const UsersTableCompanion& companion);
    // Deletes the rows holding `email` under an id other than `keepId`; gives how many.
    static qint64 deleteEmailElsewhereOn(sql::Connection& c, const QString& email, const QString& keepId);

private:
    AppDatabase* db_;
};

} // namespace korvane
