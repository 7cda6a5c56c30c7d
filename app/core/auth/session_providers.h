#pragma once

// The session as every feature reads it: who is signed in. Only the sign-in feature changes it.
//
//   const std::optional<User> user = scope.read(currentUserProvider);

#include "core/auth/record_access.h"
#include "core/auth/user.h"
#include "framework/state/provider.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace korvane {

// The signed-in user, or nothing in every state but signed in. It follows the sign-in feature's
// notifier, which core does not know, so the composition root defines it (app/session.cpp);
// app_core code never reads it, or its library would not link.
extern const state::Provider<std::optional<User>> currentUserProvider;

// The id of the signed-in user; nothing while nobody is signed in. Providers that hold a user's
// lists, filters, search text or selection watch it, so a sign-out, or a sign-in as another
// account, starts them afresh. Nothing until the entry point installs sessionUserIdOverride
// (app/sync_scope).
extern const state::Provider<std::optional<QString>> sessionUserIdProvider;

// Which sign-in is under way: each sign-in, even of the same account, has its own number; 0 while
// nobody is signed in. Defined with currentUserProvider (app/session.cpp).
extern const state::Provider<std::uint64_t> signInProvider;

// Whether the session was restored from the account stored on this computer before the service
// answered, its check going on (a slow service): the main window says it shows what this computer
// stored. Defined with currentUserProvider (app/session.cpp).
extern const state::Provider<bool> sessionCheckPendingProvider;

// Who reads the school's records kept in the local store: the signed-in account, its
// establishment, whether it is a parent (see RecordAccess). Everything is read, and nothing asked
// of the service, until the entry point installs recordReaderOverride (app/sync_scope).
extern const state::Provider<RecordReader> recordReaderProvider;

} // namespace korvane
