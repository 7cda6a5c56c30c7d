#pragma once

#include "core/database/daos/users_dao.h"
#include "features/auth/data/models/user_dto.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace korvane {

// The cached account in the local users table. Local-store errors reach the caller.
class AuthLocalDataSource {
public:
    virtual ~AuthLocalDataSource() = default;
    virtual QCoro::Task<> cacheUser(UserDto user) = 0;
    virtual QCoro::Task<std::optional<UserRow>> findById(QString id) = 0;
    virtual QCoro::Task<> deleteById(QString id) = 0;
};

class AuthLocalDataSourceImpl final : public AuthLocalDataSource {
public:
    // Keeps the database alive as long as the data source.
    explicit AuthLocalDataSourceImpl(std::shared_ptr<AppDatabase> database);

    // One transaction: a row holding the same e-mail under another id is dropped (the web
    // service re-created the account), then the account is inserted or updated. An integrity
    // failure (empty nom or prenom) leaves the table as it was.
    QCoro::Task<> cacheUser(UserDto user) override;
    QCoro::Task<std::optional<UserRow>> findById(QString id) override;
    QCoro::Task<> deleteById(QString id) override;

private:
    std::shared_ptr<AppDatabase> database_;
    UsersDao dao_;
};

} // namespace korvane
