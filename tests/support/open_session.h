#pragma once

#include "features/auth/domain/repositories/auth_repository.h"

#include <optional>
#include <utility>

namespace korvane::test {

// A session already open for one user, as the start-up check finds it.
class OpenSession final : public AuthRepository {
public:
    explicit OpenSession(User user)
        : user_(std::move(user)) {}
    QCoro::Task<Result<AuthSession>> login(QString, QString) override {
        co_return Success{AuthSession{user_}};
    }
    QCoro::Task<Result<Unit>> logout() override { co_return success(); }
    QCoro::Task<Result<std::optional<User>>> getCurrentUser() override {
        co_return Success<std::optional<User>>{user_};
    }

private:
    User user_;
};

} // namespace korvane::test
