#pragma once

// The work still running for a scope, as the end of a program (or of a test) waits for it.

#include "framework/async/task_count.h"
#include "framework/state/provider_scope.h"

#include <chrono>

namespace korvane::state {

// Nothing the scope's builds started, nor any task started through fireAndForget, still runs.
inline bool workEnded(const ProviderScope& scope) {
    return scope.pendingTasks() == 0 && async::detachedTasks().running() == 0;
}

// Turns the event loop until that work has ended, for `atMost` at the longest: what ends a program
// does before its scope goes, so that no task is cut off from its answer. True when it ended.
inline bool settleWork(const ProviderScope& scope, std::chrono::milliseconds atMost) {
    return async::settleWithin([&scope] { return workEnded(scope); }, atMost);
}

} // namespace korvane::state
