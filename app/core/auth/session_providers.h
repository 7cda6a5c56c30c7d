#pragma once

// The session as every feature reads it: who is signed in. Only the sign-in feature changes it.
//
//   const std::optional<User> user = scope.read(currentUserProvider);

#include "core/auth/user.h"
#include "core/errors/failures.h"
#include "framework/state/provider.h"

#include <QString>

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

// Whether the signed-in account may read the school's records kept in the local store. The store
// is one file for every account of the machine, and the web service refuses a parent every school
// record: for such an account the offline-first repositories answer schoolRecordsRefusal() instead
// of the rows staff stored, and the synchronisation leaves the school's queue to staff. True (staff
// behaviour) until the entry point installs schoolRecordsOverride (app/sync_scope).
extern const state::Provider<bool> schoolRecordsReadableProvider;

// What the web service answers a parent who asks for a school record.
FailurePtr schoolRecordsRefusal();

} // namespace korvane
