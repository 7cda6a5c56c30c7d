/*
 * Wires the sign-in feature together: the two data sources feed the repository, and the repository
 * feeds the three use cases. The data sources stay private to this unit, so other code reaches
 * them through the repository. The providers pass shared pointers, so whoever holds a use case
 * keeps it alive on its own.
 */
#include "features/auth/presentation/providers/auth_providers.h"

#include "core/core_providers.h"
#include "core/network/api_client.h"
#include "features/auth/data/datasources/auth_local_data_source.h"
#include "features/auth/data/datasources/auth_remote_data_source.h"
#include "features/auth/data/repositories/auth_repository_impl.h"

namespace korvane {

using state::Provider;
using state::Ref;

namespace {

const Provider<std::shared_ptr<AuthRemoteDataSource>>
    authRemoteDsProvider([](Ref& ref) -> std::shared_ptr<AuthRemoteDataSource> {
        // The explicit return type of the lambda turns the implementation's pointer into one to
        // the interface.
        return std::make_shared<AuthRemoteDataSourceImpl>(ref.watch(apiClientProvider));
    });

const Provider<std::shared_ptr<AuthLocalDataSource>>
    authLocalDsProvider([](Ref& ref) -> std::shared_ptr<AuthLocalDataSource> {
        return std::make_shared<AuthLocalDataSourceImpl>(ref.watch(databaseProvider));
    });

} // namespace

const Provider<std::shared_ptr<AuthRepository>>
    authRepositoryProvider([](Ref& ref) -> std::shared_ptr<AuthRepository> {
        // A restore waits for the service as a list whose rows are stored does.
        const std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
        // reach() and sessionEnd() come from the same client provider that the remote source
        // watches, so the repository hears about the connection its own requests use.
        return std::make_shared<AuthRepositoryImpl>(
            ref.watch(authRemoteDsProvider), ref.watch(authLocalDsProvider), ref.watch(tokenStorageProvider),
            ref.watch(connectivityServiceProvider), api->reach(), ref.watch(listWaitProvider), api->sessionEnd());
    });

// The three use cases watch one repository provider and so share one repository.
const Provider<std::shared_ptr<LoginUseCase>> loginUseCaseProvider([](Ref& ref) {
    return std::make_shared<LoginUseCase>(ref.watch(authRepositoryProvider));
});

const Provider<std::shared_ptr<LogoutUseCase>> logoutUseCaseProvider([](Ref& ref) {
    return std::make_shared<LogoutUseCase>(ref.watch(authRepositoryProvider));
});

const Provider<std::shared_ptr<GetCurrentUserUseCase>> getCurrentUserUseCaseProvider([](Ref& ref) {
    return std::make_shared<GetCurrentUserUseCase>(ref.watch(authRepositoryProvider));
});

} // namespace korvane
