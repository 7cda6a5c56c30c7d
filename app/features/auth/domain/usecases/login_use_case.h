#pragma once

#include "features/auth/domain/repositories/auth_repository.h"

#include <memory>

namespace korvane {

// The e-mail address and the password as typed.
struct LoginParams {
    QString email;
    QString motDePasse;
};

class LoginUseCase {
public:
    explicit LoginUseCase(std::shared_ptr<AuthRepository> repository);

    // Refuses an empty e-mail address or password, then signs in with the address trimmed and
    // lower-cased and the password unchanged.
    QCoro::Task<Result<AuthSession>> call(LoginParams params) const;

private:
    std::shared_ptr<AuthRepository> repository_;
};

} // namespace korvane
