/*
 * Hands the sign-out to the shared repository and returns its result unchanged, with no step of
 * its own.
 */
#include "features/auth/domain/usecases/logout_use_case.h"

namespace korvane {

LogoutUseCase::LogoutUseCase(std::shared_ptr<AuthRepository> repository)
    : repository_(std::move(repository)) {}

QCoro::Task<Result<Unit>> LogoutUseCase::call() const {
    co_return co_await repository_->logout();
}

} // namespace korvane
