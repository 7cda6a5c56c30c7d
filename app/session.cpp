// The session providers core declares, defined over the sign-in feature's notifier.

#include "core/auth/session_providers.h"
#include "features/auth/presentation/providers/auth_notifier.h"

namespace korvane {

const state::Provider<std::optional<User>> currentUserProvider([](state::Ref& ref) {
    return ref.watch(authNotifierProvider).user();
});

// The number carried by the authenticated state; 0 in any other state, so readers need no
// optional.
const state::Provider<std::uint64_t> signInProvider([](state::Ref& ref) -> std::uint64_t {
    const AuthState state = ref.watch(authNotifierProvider);
    const auto* signedIn = state.as<AuthAuthenticated>();
    return signedIn ? signedIn->signIn : 0;
});

// True only in the authenticated state with its check still pending. Being signed out gives false,
// so false alone does not prove that somebody is signed in.
const state::Provider<bool> sessionCheckPendingProvider([](state::Ref& ref) {
    const AuthState state = ref.watch(authNotifierProvider);
    const auto* signedIn = state.as<AuthAuthenticated>();
    return signedIn && signedIn->checkPending;
});

} // namespace korvane
