/*
 * Makes a signed-in user and the provider overrides that put a scripted session and a fake
 * repository into a scope. The overrides go into the scope when it is created; afterwards
 * scriptedNotifier() fetches the running notifier from that scope, and set() on it moves the
 * session to its next state.
 */
#pragma once

#include "features/auth/presentation/providers/auth_notifier.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "support/fake_auth_repository.h"
#include "support/gate.h"

#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace korvane::test {

inline User userWith(QString id, std::optional<QString> etablissementId = QStringLiteral("etab_1")) {
    User user;
    user.id = std::move(id);
    user.email = QStringLiteral("aminata.issoufou@ecole.ne");
    user.nom = QStringLiteral("Issoufou");
    user.prenom = QStringLiteral("Aminata");
    user.role = UserRole::directeurEtablissement;
    user.etablissementId = std::move(etablissementId);
    return user;
}

// The session as a test scripts it: the state it starts in, and set() for every later one.
class ScriptedAuthNotifier : public AuthNotifier {
public:
    explicit ScriptedAuthNotifier(AuthState initial)
        : initial_(std::move(initial)) {}
    AuthState build() override { return initial_; }
    void set(AuthState next) { setState(std::move(next)); }

private:
    AuthState initial_;
};

inline state::Override scriptedSession(AuthState initial) {
    // The state is captured by value, so a notifier made here starts from its own copy of it.
    return authNotifierProvider.overrideWith(
        [initial] { return std::make_shared<ScriptedAuthNotifier>(initial); });
}

// The cast is unchecked, so the scope must have been created with scriptedSession().
inline ScriptedAuthNotifier& scriptedNotifier(state::ProviderScope& scope) {
    return static_cast<ScriptedAuthNotifier&>(scope.read(authNotifierProvider.notifier()));
}

inline state::Override fakeRepository(std::shared_ptr<FakeAuthRepository> repository) {
    return authRepositoryProvider.overrideWithValue(std::move(repository));
}

} // namespace korvane::test
