/*
 * Derives the synchronisation scope, the user id and the record reader from currentUserProvider,
 * which each function watches so that its value follows the session.
 */
#include "sync_scope.h"

#include "core/auth/session_providers.h"

namespace korvane {

std::optional<QString> syncScopeOverride(state::Ref& ref) {
    const std::optional<User> user = ref.watch(currentUserProvider);
    if (!user)
        return std::nullopt;
    // An empty establishment id counts as none, so the scope is never an empty string.
    if (user->etablissementId && !user->etablissementId->isEmpty())
        return *user->etablissementId;
    return QStringLiteral("global");
}

std::optional<QString> sessionUserIdOverride(state::Ref& ref) {
    const std::optional<User> user = ref.watch(currentUserProvider);
    if (!user)
        return std::nullopt;
    return user->id;
}

RecordReader recordReaderOverride(state::Ref& ref) {
    const std::optional<User> user = ref.watch(currentUserProvider);
    // Returned untouched, with its default values, when nobody is signed in.
    RecordReader reader;
    if (!user)
        return reader;
    reader.userId = user->id;
    reader.signIn = ref.watch(signInProvider);
    if (user->etablissementId && !user->etablissementId->isEmpty())
        reader.etablissementId = user->etablissementId;
    reader.parent = user->role == UserRole::parent;
    return reader;
}

} // namespace korvane
