#include "core/core_providers.h"

#include "core/auth/keychain_secure_storage.h"
#include "core/network/platform_connectivity_source.h"

namespace korvane {

using state::Ref;

const state::Provider<std::shared_ptr<SecureStorage>>
    secureStorageProvider([](Ref&) -> std::shared_ptr<SecureStorage> { return makePlatformSecureStorage(); });

const state::Provider<AppDatabase::DocumentsFolder> documentsFolderProvider(
    [](Ref&) -> AppDatabase::DocumentsFolder { return &AppDatabase::platformDocumentsFolder; });

const state::Provider<std::shared_ptr<ConnectivitySource>>
    connectivitySourceProvider([](Ref&) -> std::shared_ptr<ConnectivitySource> {
        return std::make_shared<PlatformConnectivitySource>();
    });

const state::Provider<ApiClientConfig> apiClientConfigProvider([](Ref&) { return ApiClientConfig{}; });

const state::Provider<std::shared_ptr<AppDatabase>> databaseProvider([](Ref& ref) {
    auto database = std::make_shared<AppDatabase>(ref.watch(documentsFolderProvider));
    ref.onDispose([database] { database->close(); });
    return database;
});

const state::Provider<std::shared_ptr<TokenStorage>> tokenStorageProvider([](Ref& ref) {
    return std::make_shared<TokenStorage>(ref.watch(secureStorageProvider));
});

const state::Provider<std::shared_ptr<ApiClient>> apiClientProvider([](Ref& ref) {
    return std::make_shared<ApiClient>(ref.watch(tokenStorageProvider), ref.watch(apiClientConfigProvider));
});

const state::Provider<std::shared_ptr<SyncQueueDao>> syncQueueDaoProvider([](Ref& ref) {
    auto database = ref.watch(databaseProvider);
    // The access object holds a reference: it keeps its database alive.
    return std::shared_ptr<SyncQueueDao>(new SyncQueueDao(*database),
                                         [database](SyncQueueDao* dao) { delete dao; });
});

const state::Provider<std::shared_ptr<ConnectivityService>> connectivityServiceProvider([](Ref& ref) {
    return std::make_shared<ConnectivityService>(ref.watch(connectivitySourceProvider));
});

} // namespace korvane
