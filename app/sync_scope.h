#pragma once

// The synchronisation scope as the session decides it. It lives here, beside the entry point that
// installs it, because core/sync knows no feature:
//   ProviderScope scope({syncScopeIdProvider.overrideWith(syncScopeOverride), ...});

#include "core/auth/session_providers.h"
#include "core/core_providers.h"
#include "core/sync/sync_providers.h"

namespace korvane {

// The scope of the signed-in user: nothing while nobody is signed in, the user's establishment
// when it has one, else "global".
std::optional<QString> syncScopeOverride(state::Ref& ref);

// The signed-in user's id, for sessionUserIdProvider:
//   ProviderScope scope({sessionUserIdProvider.overrideWith(sessionUserIdOverride), ...});
std::optional<QString> sessionUserIdOverride(state::Ref& ref);

// Who reads the school's local records, for recordReaderProvider: the signed-in user, its
// establishment, whether it is a parent, and which sign-in; nobody while nobody is signed in.
RecordReader recordReaderOverride(state::Ref& ref);

} // namespace korvane
