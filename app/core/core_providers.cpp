#include "core/core_providers.h"

#include "core/auth/in_memory_secure_storage.h"
#include "core/auth/session_providers.h"

namespace korvane {

using state::Ref;

namespace {

// Without a platform report the network is taken as up; requests then find out for themselves.
class UnreportedConnectivitySource final : public ConnectivitySource {
public:
    QCoro::Task<ConnectivityKinds> current() override {
        co_return ConnectivityKinds{ConnectivityKind::other};
    }
    state::Stream<ConnectivityKinds> changes() override { return {}; }
};

} // namespace

// The platform's keychain and connectivity are published by the runner's plug-ins and installed
// by whoever starts the application (app/entry, the development launcher); these defaults only
// hold when nobody did: tokens kept in memory for the run, the network taken as up.
const state::Provider<std::shared_ptr<SecureStorage>> secureStorageProvider(
    [](Ref&) -> std::shared_ptr<SecureStorage> { return std::make_shared<InMemorySecureStorage>(); });

const state::Provider<std::shared_ptr<services::FileSelector>>
    fileSelectorProvider([](Ref&) -> std::shared_ptr<services::FileSelector> { return nullptr; });

const state::Provider<AppDatabase::DocumentsFolder> documentsFolderProvider(
    [](Ref&) -> AppDatabase::DocumentsFolder { return &AppDatabase::platformDocumentsFolder; });

const state::Provider<std::shared_ptr<ConnectivitySource>>
    connectivitySourceProvider([](Ref&) -> std::shared_ptr<ConnectivitySource> {
        return std::make_shared<UnreportedConnectivitySource>();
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
    // Built afresh at each sign-in, so that every change a feature queues names its account.
    std::optional<QString> author = ref.watch(sessionUserIdProvider);
    // The access object holds a reference: it keeps its database alive.
    return std::shared_ptr<SyncQueueDao>(new SyncQueueDao(*database, std::move(author)),
                                         [database](SyncQueueDao* dao) { delete dao; });
});

const state::Provider<std::shared_ptr<ConnectivityService>> connectivityServiceProvider([](Ref& ref) {
    return std::make_shared<ConnectivityService>(ref.watch(connectivitySourceProvider),
                                                 ref.watch(apiClientConfigProvider).baseUrl.url);
});

const state::Provider<std::shared_ptr<RecordAccess>> recordAccessProvider([](Ref& ref) {
    const RecordReader reader = ref.watch(recordReaderProvider);
    if (reader.unrestricted)
        return RecordAccess::unrestricted();
    auto access =
        std::make_shared<RecordAccess>(reader, ref.watch(databaseProvider), ref.watch(apiClientProvider),
                                       ref.watch(connectivityServiceProvider));
    access->setKeptGrantWait(ref.watch(listWaitProvider));
    return access;
});

const state::Provider<std::chrono::milliseconds> listWaitProvider([](Ref&) {
    return std::chrono::milliseconds(5000);
});

} // namespace korvane
