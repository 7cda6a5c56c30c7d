/*
 * Shares ownership of the repository and hands the call to its getCurrentUser, whose result comes
 * back unchanged.
 */
#include "features/auth/domain/usecases/get_current_user_use_case.h"

namespace korvane {

GetCurrentUserUseCase::GetCurrentUserUseCase(std::shared_ptr<AuthRepository> repository)
    : repository_(std::move(repository)) {}

QCoro::Task<Result<std::optional<User>>> GetCurrentUserUseCase::call() const {
    co_return co_await repository_->getCurrentUser();
}

} // namespace korvane
