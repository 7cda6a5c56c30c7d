#pragma once

#include "features/utilisateurs/data/models/app_user_dto.h"
#include "features/utilisateurs/data/models/user_payloads.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace korvane {

class ApiClient;

// The accounts of the web service; raises the HTTP client's errors and json::JsonShapeError
// unchanged.
class UsersRemoteDataSource {
public:
    virtual ~UsersRemoteDataSource() = default;
    virtual QCoro::Task<std::vector<AppUserDto>> lister(UserSearchQuery query) = 0;
    virtual QCoro::Task<AppUserDto> creer(CreateUserPayload payload) = 0;
    virtual QCoro::Task<AppUserDto> modifier(QString id, UpdateUserPayload payload) = 0;
    virtual QCoro::Task<QString> reinitialiserMotDePasse(QString id) = 0;
};

class UsersRemoteDataSourceImpl final : public UsersRemoteDataSource {
public:
    explicit UsersRemoteDataSourceImpl(std::shared_ptr<ApiClient> api);

    // GET "/users": an array of objects, in the service's order; an empty body is an empty list.
    QCoro::Task<std::vector<AppUserDto>> lister(UserSearchQuery query) override;
    // POST "/users"; the answer must be an account.
    QCoro::Task<AppUserDto> creer(CreateUserPayload payload) override;
    // PUT "/users/<id>"; the answer must be an account.
    QCoro::Task<AppUserDto> modifier(QString id, UpdateUserPayload payload) override;
    // POST "/users/<id>/reset-password" without body: the answer's "motDePasseInitial", "" when the
    // answer is empty or has none.
    QCoro::Task<QString> reinitialiserMotDePasse(QString id) override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace korvane
