#include "core/core_providers.h"

#include "core/auth/keychain_secure_storage.h"

namespace korvane {

using state::Ref;

const state::Provider<std::shared_ptr<SecureStorage>> secureStorageProvider([](Ref&) {
    return makePlatformSecureStorage();
});

const state::Provider<AppDatabase::DocumentsFolder> documentsFolderProvider(
    [](Ref&) -> AppDatabase::DocumentsFolder { return &AppDatabase::platformDocumentsFolder; });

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

} // namespace korvane
