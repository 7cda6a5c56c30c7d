#include "core/sync/sync_providers.h"

#include "core/auth/session_providers.h"
#include "core/core_providers.h"
#include "framework/async/fire_and_forget.h"

namespace korvane {

using state::Ref;

const state::Provider<std::optional<QString>> syncScopeIdProvider([](Ref&) -> std::optional<QString> {
    return std::nullopt;
});

const state::Provider<std::shared_ptr<SyncEngine>>
    syncEngineProvider([](Ref& ref) -> std::shared_ptr<SyncEngine> {
        const std::optional<QString> scopeId = ref.watch(syncScopeIdProvider);
        if (!scopeId)
            return nullptr;
        auto engine = std::make_shared<SyncEngine>(
            ref.watch(apiClientProvider), ref.watch(connectivityServiceProvider), ref.watch(databaseProvider),
            *scopeId, SyncEngine::defaultPeriod, SyncEngine::defaultOperationsPerRequest,
            ref.watch(recordAccessProvider), ref.watch(recordSettlementsProvider));
        // What a run settles, the pages that show it read again, as after an online save.
        ref.keepUntilDisposed(engine->settledRecords().listen(
            [r = &ref](const SettledRecords& settled) { SettledReaders::readAgain(*r, settled); }));
        engine->startPeriodicSync();
        // Changes left waiting by an earlier sign-in go out now, not at the first tick; offline,
        // the button says so from the start.
        engine->synchronizeIfOwnWaiting();
        ref.onDispose([engine] {
            async::fireAndForget(engine->dispose(), QStringLiteral("Arrêt du moteur de synchronisation"));
        });
        return engine;
    });

const state::StreamProvider<SyncStatus> syncStatusProvider([](Ref& ref) {
    const auto engine = ref.watch(syncEngineProvider);
    if (!engine)
        return state::Stream<SyncStatus>::just(SyncStatus::offline);
    return engine->statusStream();
});

const state::StreamProvider<qint64> syncQueueChangesProvider([](Ref&) { return SyncQueueDao::changes(); });

const state::FutureProvider<SyncQueueDao::OwnState> syncOwnChangesProvider(
    [](Ref& ref) -> QCoro::Task<SyncQueueDao::OwnState> {
        const auto engine = ref.watch(syncEngineProvider);
        ref.watch(syncStatusProvider);
        ref.watch(syncQueueChangesProvider);
        if (!engine) {
            const SyncQueueDao::OwnState none;
            co_return none;
        }
        auto count = engine->ownState();
        co_return co_await std::move(count);
    },
    state::Options{.keepPreviousData = true});

const state::FutureProvider<SyncQueueDao::OthersWaiting> syncWaitingForOthersProvider(
    [](Ref& ref) -> QCoro::Task<SyncQueueDao::OthersWaiting> {
        const auto engine = ref.watch(syncEngineProvider);
        // A run of another account that ended after its sign-out may have settled its rows.
        ref.watch(syncStatusProvider);
        if (!engine) {
            const SyncQueueDao::OthersWaiting none;
            co_return none;
        }
        auto count = engine->waitingForOthers();
        co_return co_await std::move(count);
    },
    state::Options{.keepPreviousData = true});

} // namespace korvane
