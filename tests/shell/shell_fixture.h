#pragma once

#include "features/auth/presentation/providers/auth_notifier.h"
#include "features/auth/presentation/providers/auth_providers.h"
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
    return authNotifierProvider.overrideWith(
        [initial] { return std::make_shared<ScriptedAuthNotifier>(initial); });
}

inline ScriptedAuthNotifier& scriptedNotifier(state::ProviderScope& scope) {
    return static_cast<ScriptedAuthNotifier&>(scope.read(authNotifierProvider.notifier()));
}

// The web service's side of the session, answered by the test. A held call waits until the
// test opens its gate.
class FakeAuthRepository final : public AuthRepository {
public:
    struct LoginCall {
        QString email;
        QString motDePasse;
    };

    // What the next sign-ins answer, in order; a sign-in beyond them is refused.
    std::deque<Result<AuthSession>> loginAnswers;
    bool holdLogin = false;
    std::vector<LoginCall> loginCalls;

    // The session found at start-up.
    Result<std::optional<User>> currentUser = Success<std::optional<User>>{std::nullopt};
    bool holdCheck = false;
    int checks = 0;

    std::vector<std::unique_ptr<Gate<bool>>> gates;
    void openGates() {
        for (auto& gate : gates)
            gate->open(true);
    }

    QCoro::Task<Result<AuthSession>> login(QString email, QString motDePasse) override {
        loginCalls.push_back({email, motDePasse});
        if (holdLogin)
            co_await wait();
        if (loginAnswers.empty())
            co_return fail(AuthFailure::standard());
        auto answer = loginAnswers.front();
        loginAnswers.pop_front();
        co_return answer;
    }
    QCoro::Task<Result<Unit>> logout() override { co_return success(); }
    QCoro::Task<Result<std::optional<User>>> getCurrentUser() override {
        ++checks;
        if (holdCheck)
            co_await wait();
        co_return currentUser;
    }

private:
    Gate<bool>& wait() {
        gates.push_back(std::make_unique<Gate<bool>>());
        return *gates.back();
    }
};

inline state::Override fakeRepository(std::shared_ptr<FakeAuthRepository> repository) {
    return authRepositoryProvider.overrideWithValue(std::move(repository));
}

} // namespace korvane::test
