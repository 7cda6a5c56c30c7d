/*
 * Stores, finds and deletes the signed-in user's row. Lookups and deletions go straight to the
 * DAO, while caching a user also records the account's name, in the same transaction.
 */
#include "features/auth/data/datasources/auth_local_data_source.h"

#include "features/auth/data/models/user_dto_mapper.h"

#include "core/database/daos/known_accounts_dao.h"

namespace korvane {

AuthLocalDataSourceImpl::AuthLocalDataSourceImpl(std::shared_ptr<AppDatabase> database)
    : database_(std::move(database))
    , dao_(*database_) {}

QCoro::Task<> AuthLocalDataSourceImpl::cacheUser(UserDto user) {
    // The coroutine holds its own reference, so the database outlives this object if it is
    // destroyed during the write.
    const auto database = database_;
    const UsersTableCompanion companion = UserDtoMapper::toCompanion(user);
    const QString nom = UserDtoMapper::toEntity(user).nomComplet();
    // Capturing by reference works because the coroutine's variables stay alive until the awaited
    // transaction ends.
    auto write = [&companion, &user, &nom](sql::Connection& c) {
        UsersDao::deleteEmailElsewhereOn(c, user.email, user.id);
        UsersDao::upsertOn(c, companion);
        // Kept after the sign-out: a change waiting behind this account's names it.
        KnownAccountsDao::rememberOn(c, user.id, nom);
    };
    co_await database->transaction(std::move(write));
}

QCoro::Task<std::optional<UserRow>> AuthLocalDataSourceImpl::findById(QString id) {
    co_return co_await dao_.findById(std::move(id));
}

QCoro::Task<> AuthLocalDataSourceImpl::deleteById(QString id) {
    co_await dao_.deleteById(std::move(id));
}

} // namespace korvane
