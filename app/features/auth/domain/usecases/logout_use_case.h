/*
 * Offers the sign-out as one call on a shared AuthRepository, which must not be null.
 */
#pragma once

#include "features/auth/domain/repositories/auth_repository.h"

#include <memory>

namespace korvane {

class LogoutUseCase {
public:
    explicit LogoutUseCase(std::shared_ptr<AuthRepository> repository);
    QCoro::Task<Result<Unit>> call() const;

private:
    std::shared_ptr<AuthRepository> repository_;
};

} // namespace korvane
