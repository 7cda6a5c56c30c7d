// The session providers core declares, defined over the sign-in feature's notifier.

#include "core/auth/session_providers.h"
#include "features/auth/presentation/providers/auth_notifier.h"

namespace korvane {

const state::Provider<std::optional<User>> currentUserProvider([](state::Ref& ref) {
    return ref.watch(authNotifierProvider).user();
});

} // namespace korvane
