#include "features/communication/presentation/providers/communication_providers.h"

#include "core/auth/session_providers.h"
#include "core/core_providers.h"

namespace korvane {

const state::Provider<std::shared_ptr<CommunicationRemoteDataSource>>
    communicationRemoteDsProvider([](state::Ref& ref) -> std::shared_ptr<CommunicationRemoteDataSource> {
        return std::make_shared<CommunicationRemoteDataSourceImpl>(ref.watch(apiClientProvider));
    });

const state::Provider<std::shared_ptr<CommunicationRepository>>
    communicationRepositoryProvider([](state::Ref& ref) {
        return std::make_shared<CommunicationRepository>(ref.watch(communicationRemoteDsProvider));
    });

const state::FutureProvider<qint64> annoncesNonLuesProvider([](state::Ref& ref) -> QCoro::Task<qint64> {
    // The count belongs to the user who loaded it; nobody signed in has nothing to read.
    const auto user = ref.watch(currentUserProvider);
    const auto repository = ref.watch(communicationRepositoryProvider);
    if (!user)
        co_return 0;
    const Result<qint64> nombre = co_await repository->nombreNonLues();
    co_return nombre.valueOrNull().value_or(0);
});

} // namespace korvane
