#pragma once

#include "core/auth/record_access.h"
#include "core/database/app_database.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/network/api_client.h"
#include "core/network/connectivity_service.h"
#include "core/sync/record_settlement.h"
#include "core/sync/refusal_descriptions.h"
#include "core/sync/settled_readers.h"
#include "core/sync/sync_report.h"
#include "core/sync/sync_status.h"
#include "framework/state/stream.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

namespace korvane {

// Sends the queue of changes made offline to the web service ("/sync/push", requests of at most
// 100 rows in the order the changes were made, one change per record per request, until the
// account's sendable rows are sent or the service stops answering), counts what changed since the
// scope's last completed run ("/sync/changes"), records each run in the scope's metadata and
// publishes its status.
// One engine per signed-in scope (an establishment id or "global").
//
//   auto engine = std::make_shared<SyncEngine>(api, connectivity, database, scopeId);
//   engine->startPeriodicSync();                      // first run one period later
//   auto sub = engine->statusStream().listen([](SyncStatus s) { ... });
//   engine->synchronizeNow();                        // the sync button
//   co_await engine->dispose();                       // when the scope ends
//
// Runs also start on every connectivity event that reports a connection, and, when the account's
// changes wait, as soon as the service answers after a spell without answers
// (ServiceReach::onSpellEnded). A run never overlaps another: a run asked for during one gives
// SyncReport::empty at once. Everything runs on the UI thread; a run in progress keeps what it
// needs alive, so the engine may be destroyed under it.
class SyncEngine {
public:
    static constexpr std::chrono::milliseconds defaultPeriod{300'000};
    // Operations per push request.
    static constexpr std::size_t defaultOperationsPerRequest = 100;

    // Subscribes to the connectivity changes and brings back the rows that a run left
    // "syncing" (a killed process); starts no run and no timer. A run pushes, under the signed-in
    // account's token, only the changes that account queued (the reader of `access`), and those
    // queued before the queue recorded authors; another account's changes wait for that account,
    // untouched. For an account refused every school record (a parent, see
    // RecordAccess::standingRefusal) the queue and the scope's run records are left alone: a run
    // touches neither, asks the service nothing and publishes idle. Without `access`, nobody is
    // signed in and only the changes without an author are pushed. A change the service refuses
    // (or that cannot be read to be sent) is settled as an online save's refusal is, through
    // `settlements` (settleRefused): the store goes back to the service's record but for a record
    // with a later change on its way; without settlements, the store is left as it is.
    SyncEngine(std::shared_ptr<ApiClient> apiClient, std::shared_ptr<ConnectivityService> connectivity,
               std::shared_ptr<AppDatabase> database, QString scopeId,
               std::chrono::milliseconds period = defaultPeriod,
               std::size_t operationsPerRequest = defaultOperationsPerRequest,
               std::shared_ptr<RecordAccess> access = nullptr,
               std::shared_ptr<const RecordSettlements> settlements = nullptr);
    // Disposes, if that was not done.
    ~SyncEngine();
    SyncEngine(const SyncEngine&) = delete;
    SyncEngine& operator=(const SyncEngine&) = delete;

    const QString& scopeId() const;
    // The statuses published after listening, each delivered on a later event-loop turn.
    state::Stream<SyncStatus> statusStream() const;
    // The records each request of a run settled (taken, refused and put back, removed), and those
    // a late settlement put back, once the store holds them so; on a later event-loop turn.
    state::Stream<SettledRecords> settledRecords() const;
    // (Re)starts the periodic timer: each tick starts a run unless one is in progress.
    void startPeriodicSync();
    // One run. Fails only when recording the failure of an error run fails.
    QCoro::Task<SyncReport> synchronize();
    // Starts a run nobody waits for (timer, connectivity); its errors are logged.
    void synchronizeInBackground();
    // The sync button's run, nobody waiting for it either: with no interface reported up (the
    // platform's report may lag behind the network) it asks the service first (ServiceReach::ask,
    // which cuts no request on its way), goes on when the service answered and ends offline when
    // it did not.
    void synchronizeNow();
    // Stops the timer and the connectivity listening and closes the status stream. A run in
    // progress still writes the answer of a push already sent, then stops quietly.
    QCoro::Task<void> dispose();

    // Starts a run nobody waits for when the account has changes of its own waiting and the
    // network is up (a sign-in with changes queued earlier); with no interface up and nothing
    // published yet, publishes offline, so that the start says so.
    void synchronizeIfOwnWaiting();

    // The changes queued on this machine that wait for other accounts than the engine's.
    QCoro::Task<SyncQueueDao::OthersWaiting> waitingForOthers();
    // The engine's account's own changes still on this machine: waiting, and refused by the
    // service with the words of the first refusal.
    QCoro::Task<SyncQueueDao::OwnState> ownState();
    // The engine's account's refused changes it has not seen yet, each naming its record
    // (RefusalDescriptions), in the order made.
    QCoro::Task<std::vector<RefusalShown>> refusalsToShow();
    // The account saw these refusals: they no longer hold the sync button.
    QCoro::Task<void> markRefusalsSeen(std::vector<qint64> ids);

    // The status last published (idle before the first): a listener that came after it knows
    // where the engine stands.
    SyncStatus lastStatus() const;
    // Why the last run that ended failed, in the user's words (the service's message, the
    // store's sentence); nothing once a run completed.
    std::optional<QString> lastFailure() const;

    bool isBusy() const;
    bool isDisposed() const;

    // True when a refusal's error text counts as a conflict (never sent again).
    static bool isConflictError(const std::optional<QString>& error);

private:
    struct Core;
    std::shared_ptr<Core> core_;
};

} // namespace korvane
