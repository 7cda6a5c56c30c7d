#pragma once

// The signed-in user's synchronisation engine: one per scope (the user's establishment, or
// "global"), none while nobody is signed in.
//
// The application entry installs the scope (app/sync_scope.h, which knows the session) when it
// creates the provider scope:
//   ProviderScope scope({syncScopeIdProvider.overrideWith(syncScopeOverride), ...});
// The dashboard watches syncStatusProvider and starts a run with
//   if (auto engine = scope.read(syncEngineProvider)) engine->synchronizeNow();

#include "core/sync/sync_engine.h"
#include "core/sync/sync_status.h"
#include "framework/state/provider.h"

#include <QString>

#include <memory>
#include <optional>

namespace korvane {

// The synchronisation scope; nothing until the entry point installs syncScopeOverride.
extern const state::Provider<std::optional<QString>> syncScopeIdProvider;

// The engine of the current scope, its periodic synchronisation started; null without a scope.
// A change of scope disposes the old engine before the new one is built.
extern const state::Provider<std::shared_ptr<SyncEngine>> syncEngineProvider;

// The engine's statuses from the moment it is listened to; a single `offline` without an engine.
extern const state::StreamProvider<SyncStatus> syncStatusProvider;

// Each change of the queue made by a request (a row queued or settled), counted from the first.
extern const state::StreamProvider<qint64> syncQueueChangesProvider;

// The signed-in account's own changes still on this machine (waiting, and refused by the service),
// counted again at each status of its engine and each change of the queue; none without an engine.
extern const state::FutureProvider<SyncQueueDao::OwnState> syncOwnChangesProvider;

// The changes queued on this machine that wait for other accounts than the signed-in one, counted
// again at each status of its engine; none without an engine.
extern const state::FutureProvider<SyncQueueDao::OthersWaiting> syncWaitingForOthersProvider;

} // namespace korvane
