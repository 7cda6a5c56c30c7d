#pragma once

// The long-lived services every feature reaches through providers. Each lives as long as the
// provider scope; a rebuild (when what it watches changes) disposes the old value first.
//
// Tests and the application entry swap the platform parts at scope creation:
//   ProviderScope scope({secureStorageProvider.overrideWithValue(memory),
//                        documentsFolderProvider.overrideWithValue([dir] { return dir; }),
//                        apiClientConfigProvider.overrideWithValue(standInConfig),
//                        connectivitySourceProvider.overrideWithValue(fakeInterfaces)});

#include "core/auth/record_access.h"
#include "core/auth/secure_storage.h"
#include "core/auth/token_storage.h"
#include "core/database/app_database.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/network/api_client.h"
#include "core/network/connectivity_service.h"
#include "core/network/connectivity_source.h"
#include "framework/state/provider.h"
#include "plugins/api/file_selector.h"

#include <memory>
#include <optional>

namespace korvane {

// The platform's secure storage, as the entry point installs it (the keychain, or memory for the
// run when there is none); memory alone when nothing was installed.
extern const state::Provider<std::shared_ptr<SecureStorage>> secureStorageProvider;
// Where the database file lives: the user's documents folder.
extern const state::Provider<AppDatabase::DocumentsFolder> documentsFolderProvider;
// The platform's report of the network interfaces that are up, as the entry point installs it;
// without one, the network is taken as up.
extern const state::Provider<std::shared_ptr<ConnectivitySource>> connectivitySourceProvider;
// The system's file dialogs, as the entry point installs them; null when none was installed.
extern const state::Provider<std::shared_ptr<services::FileSelector>> fileSelectorProvider;
// The web service's address and the client's time-outs.
extern const state::Provider<ApiClientConfig> apiClientConfigProvider;

// The local database; closed when the provider is disposed (the end of the scope).
extern const state::Provider<std::shared_ptr<AppDatabase>> databaseProvider;
extern const state::Provider<std::shared_ptr<TokenStorage>> tokenStorageProvider;
extern const state::Provider<std::shared_ptr<ApiClient>> apiClientProvider;
// The queue of changes made offline, over the database; what it queues names the signed-in account.
extern const state::Provider<std::shared_ptr<SyncQueueDao>> syncQueueDaoProvider;
extern const state::Provider<std::shared_ptr<ConnectivityService>> connectivityServiceProvider;
// What the signed-in account may read of the school's records kept in the store
// (recordReaderProvider); shared by the offline-first repositories and the synchronisation engine.
extern const state::Provider<std::shared_ptr<RecordAccess>> recordAccessProvider;
// How long a read whose records the store holds waits for the service before they show (the
// lists' few seconds): the offline-first repositories' wait, and RecordAccess::keptGrantWait.
extern const state::Provider<std::chrono::milliseconds> listWaitProvider;

} // namespace korvane
