#pragma once

// The signed-in user's synchronisation engine: one per scope (the user's establishment, or
// "global"), none while nobody is signed in.
//
// The application entry installs the scope when it creates the provider scope:
//   ProviderScope scope({syncScopeIdProvider.overrideWith(syncScopeOverride), ...});
// The dashboard watches syncStatusProvider and starts a run with
//   if (auto engine = scope.read(syncEngineProvider)) engine->synchronizeInBackground();

#include "core/sync/sync_engine.h"
#include "core/sync/sync_status.h"
#include "framework/state/provider.h"

#include <QString>

#include <memory>
#include <optional>

namespace korvane {

// The synchronisation scope; nothing until the entry point installs syncScopeOverride.
extern const state::Provider<std::optional<QString>> syncScopeIdProvider;

// The scope of the signed-in user: nothing while nobody is signed in, the user's establishment
// when it has one, else "global".
std::optional<QString> syncScopeOverride(state::Ref& ref);

// The engine of the current scope, its periodic synchronisation started; null without a scope.
// A change of scope disposes the old engine before the new one is built.
extern const state::Provider<std::shared_ptr<SyncEngine>> syncEngineProvider;

// The engine's statuses from the moment it is listened to; a single `offline` without an engine.
extern const state::StreamProvider<SyncStatus> syncStatusProvider;

} // namespace korvane
