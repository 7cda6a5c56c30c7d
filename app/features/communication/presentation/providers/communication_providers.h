#pragma once

#include "features/communication/data/datasources/communication_remote_data_source.h"
#include "features/communication/data/repositories/communication_repository.h"
#include "framework/state/provider.h"

#include <memory>

namespace korvane {

// Over the ApiClient of apiClientProvider, which it watches.
extern const state::Provider<std::shared_ptr<CommunicationRemoteDataSource>> communicationRemoteDsProvider;
extern const state::Provider<std::shared_ptr<CommunicationRepository>> communicationRepositoryProvider;

// The signed-in user's unread announcements; 0 when the count fails. Computed once per
// repository and signed-in user, again only when invalidated.
extern const state::FutureProvider<qint64> annoncesNonLuesProvider;

} // namespace korvane
