#pragma once

#include "core/auth/user.h"
#include "core/errors/result.h"
#include "features/auth/domain/entities/auth_session.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace korvane {

// Signs a user in and out and restores the session at start-up. Never throws.
class AuthRepository {
public:
    virtual ~AuthRepository() = default;
    virtual QCoro::Task<Result<AuthSession>> login(QString email, QString motDePasse) = 0;
    // Always a Success.
    virtual QCoro::Task<Result<Unit>> logout() = 0;
    // A Success with nothing when there is no session.
    virtual QCoro::Task<Result<std::optional<User>>> getCurrentUser() = 0;
};

} // namespace korvane
