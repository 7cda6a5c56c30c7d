#include "sync_scope.h"

#include "core/auth/session_providers.h"

namespace korvane {

std::optional<QString> syncScopeOverride(state::Ref& ref) {
    const std::optional<User> user = ref.watch(currentUserProvider);
    if (!user)
        return std::nullopt;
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

bool schoolRecordsOverride(state::Ref& ref) {
    const std::optional<User> user = ref.watch(currentUserProvider);
    return user && user->role != UserRole::parent;
}

} // namespace korvane
