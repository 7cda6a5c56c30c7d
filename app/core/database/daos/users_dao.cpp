/*
 * The coroutine methods go through the database object, while the On methods use the connection
 * they are handed and so join its open transaction.
 */
#include "core/database/daos/users_dao.h"

namespace korvane {

// Taken by value, so the companion lives in the coroutine's frame until the awaited write ends.
QCoro::Task<qint64> UsersDao::upsert(UsersTableCompanion companion) {
    co_return co_await db_->upsert(std::move(companion));
}

QCoro::Task<std::optional<UserRow>> UsersDao::findById(QString id) {
    co_return co_await db_->selectSingle(usersTable(), sql::eq(QStringLiteral("id"), id));
}

QCoro::Task<qint64> UsersDao::deleteById(QString id) {
    co_return co_await db_->deleteWhere(usersTable(), sql::eq(QStringLiteral("id"), id));
}

qint64 UsersDao::upsertOn(sql::Connection& c, const UsersTableCompanion& companion) {
    return c.upsert(companion);
}

// Run before upsertOn, it frees an email that another id still holds; the row of keepId stays.
qint64 UsersDao::deleteEmailElsewhereOn(sql::Connection& c, const QString& email, const QString& keepId) {
    return c.deleteWhere<UsersTable>(sql::eq(QStringLiteral("email"), email) &&
                                     sql::ne(QStringLiteral("id"), keepId));
}

} // namespace korvane
