#include "features/auth/presentation/providers/auth_providers.h"

namespace korvane {

namespace {

// Stand-in until the data layer lands: nobody is ever signed in.
class PendingAuthRepository final : public AuthRepository {
public:
    QCoro::Task<Result<AuthSession>> login(QString, QString) override {
        co_return fail(UnknownFailure::standard());
    }
    QCoro::Task<Result<Unit>> logout() override { co_return success(); }
    QCoro::Task<Result<std::optional<User>>> getCurrentUser() override {
        co_return Success<std::optional<User>>{std::nullopt};
    }
};

} // namespace

const state::Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider(
    [](state::Ref&) -> std::shared_ptr<AuthRepository> { return std::make_shared<PendingAuthRepository>(); });

const state::Provider<std::shared_ptr<LoginUseCase>> loginUseCaseProvider([](state::Ref& ref) {
    return std::make_shared<LoginUseCase>(ref.watch(authRepositoryProvider));
});

const state::Provider<std::shared_ptr<LogoutUseCase>> logoutUseCaseProvider([](state::Ref& ref) {
    return std::make_shared<LogoutUseCase>(ref.watch(authRepositoryProvider));
});

const state::Provider<std::shared_ptr<GetCurrentUserUseCase>>
    getCurrentUserUseCaseProvider([](state::Ref& ref) {
        return std::make_shared<GetCurrentUserUseCase>(ref.watch(authRepositoryProvider));
    });

} // namespace korvane
