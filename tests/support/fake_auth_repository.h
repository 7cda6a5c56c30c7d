#pragma once

#include "core/auth/session_end.h"
#include "features/auth/domain/repositories/auth_repository.h"
#include "support/gate.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace korvane::test {

// The one stand-in for the sign-in repository. The start-up check gives the next of `restores`,
// else `currentUser` when set, else `session`; a sign-in gives the next of `loginAnswers`, else
// `next` as a session, else a refusal. A held call waits until `openGates()`; with
// `answerNextTurn` every answer comes one event-loop turn later, so a test sees the state in
// between. Built with a user, it is a session already open for that user.
class FakeAuthRepository final : public AuthRepository {
public:
    struct LoginCall {
        QString email;
        QString motDePasse;
    };

    FakeAuthRepository() = default;
    explicit FakeAuthRepository(User user)
        : session(user), next(user) {}

    std::optional<User> session;
    std::deque<Result<std::optional<User>>> restores;
    std::optional<Result<std::optional<User>>> currentUser;
    bool holdCheck = false;
    int checks = 0;

    std::optional<User> next;
    std::deque<Result<AuthSession>> loginAnswers;
    bool holdLogin = false;
    std::vector<LoginCall> loginCalls;

    int logouts = 0;
    bool answerNextTurn = false;
    // "getCurrentUser", "login <email> <mot de passe>", "logout", in order.
    QStringList calls;

    std::vector<std::unique_ptr<Gate<bool>>> gates;
    void openGates();

    QCoro::Task<Result<AuthSession>> login(QString email, QString motDePasse) override;
    QCoro::Task<Result<Unit>> logout() override;
    QCoro::Task<Result<std::optional<User>>> getCurrentUser() override;

    // `sessionEnd.end()` is the service ending the session in use.
    SessionEnd sessionEnd;
    std::shared_ptr<void> onSessionEnded(std::function<void()> callback) override {
        return sessionEnd.onEnded(std::move(callback));
    }

private:
    Gate<bool>& wait();
};

} // namespace korvane::test
