#pragma once

// The overrides by which the entry point shows the store's school records only as the service
// grants them to the signed-in account, for a test that starts the session itself:
//   AppScopeFixture(sessionReader())

#include "sync_scope.h"

#include <vector>

namespace korvane::test {

inline std::vector<state::Override> sessionReader() {
    return {sessionUserIdProvider.overrideWith(sessionUserIdOverride),
            recordReaderProvider.overrideWith(recordReaderOverride)};
}

} // namespace korvane::test
