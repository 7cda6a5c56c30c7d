#pragma once

#include "core/errors/result.h"
#include "core/network/remote_call.h"
#include "features/utilisateurs/data/datasources/users_remote_data_source.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace korvane {

// The accounts' own table: the answer's "message" (never its "details"), else the row's text;
// 400 is a server failure like every status the table does not name.
extern const FailureTable usersFailures;

// The accounts as Results; never throws.
class UsersRepository {
public:
    explicit UsersRepository(std::shared_ptr<UsersRemoteDataSource> source);

    QCoro::Task<Result<std::vector<AppUser>>> lister(UserSearchQuery query);
    QCoro::Task<Result<UserAvecMotDePasse>> creer(CreateUserPayload payload);
    QCoro::Task<Result<AppUser>> modifier(QString id, UpdateUserPayload payload);
    QCoro::Task<Result<QString>> reinitialiserMotDePasse(QString id);

private:
    std::shared_ptr<UsersRemoteDataSource> source_;
};

} // namespace korvane
