/*
 * Tests and normalises the credentials before the repository sees them, so that an empty one is
 * refused without asking the service.
 */
#include "features/auth/domain/usecases/login_use_case.h"

namespace korvane {

LoginUseCase::LoginUseCase(std::shared_ptr<AuthRepository> repository)
    : repository_(std::move(repository)) {}

QCoro::Task<Result<AuthSession>> LoginUseCase::call(LoginParams params) const {
    // Trimmed before the test: an address of three spaces becomes empty and is refused.
    const QString email = params.email.trimmed();
    // A password of spaces is a password.
    if (email.isEmpty() || params.motDePasse.isEmpty())
        co_return fail(ValidationFailure::make(QStringLiteral("Email et mot de passe requis.")));
    co_return co_await repository_->login(email.toLower(), params.motDePasse);
}

} // namespace korvane
