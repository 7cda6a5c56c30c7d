/*
 * Forwards the session restore, its pending check and the end-of-session notice to a shared
 * AuthRepository, keeping no other state. Run call first: checkPending and awaitCheck speak of the
 * restore it made.
 */
#pragma once

#include "features/auth/domain/repositories/auth_repository.h"

#include <memory>

namespace korvane {

class GetCurrentUserUseCase {
public:
    explicit GetCurrentUserUseCase(std::shared_ptr<AuthRepository> repository);
    QCoro::Task<Result<std::optional<User>>> call() const;
    // See AuthRepository::checkPending and awaitCheck.
    bool checkPending() const { return repository_->checkPending(); }
    QCoro::Task<SessionVerdict> awaitCheck() const { return repository_->awaitCheck(); }
    // See AuthRepository::onSessionEnded.
    [[nodiscard]] std::shared_ptr<void> onSessionEnded(std::function<void()> callback) const {
        return repository_->onSessionEnded(std::move(callback));
    }

private:
    // Used without a null test, so a repository must be given.
    std::shared_ptr<AuthRepository> repository_;
};

} // namespace korvane
