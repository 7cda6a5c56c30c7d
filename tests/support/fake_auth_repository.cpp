/*
 * Answers sign-in, sign-out and start-up session checks from values a test sets beforehand. A call
 * is recorded before it can suspend, may then wait one event-loop turn or at a gate, and picks its
 * answer only afterwards, so answers changed meanwhile count. Queued answers are used up before
 * the standing ones.
 */
#include "support/fake_auth_repository.h"

#include <QTimer>

#include <coroutine>

namespace korvane::test {

namespace {

struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        // A zero timer fires from the event loop, so the caller gets control back before the call
        // resumes.
        QTimer::singleShot(0, [h] { h.resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace

void FakeAuthRepository::openGates() {
    for (auto& gate : gates)
        gate->open(true);
}

Gate<bool>& FakeAuthRepository::wait() {
    gates.push_back(std::make_unique<Gate<bool>>());
    // Each Gate sits behind its own pointer, so this reference stays good when a later call makes
    // the vector grow.
    return *gates.back();
}

QCoro::Task<Result<AuthSession>> FakeAuthRepository::login(QString email, QString motDePasse) {
    calls << QStringLiteral("login %1 %2").arg(email, motDePasse);
    loginCalls.push_back({email, motDePasse});
    if (answerNextTurn)
        co_await NextTurn{};
    if (holdLogin)
        co_await wait();
    if (!loginAnswers.empty()) {
        auto answer = loginAnswers.front();
        loginAnswers.pop_front();
        co_return answer;
    }
    if (next)
        co_return Success<AuthSession>{AuthSession{*next}};
    co_return fail(AuthFailure::standard());
}

QCoro::Task<Result<Unit>> FakeAuthRepository::logout() {
    calls << QStringLiteral("logout");
    ++logouts;
    if (answerNextTurn)
        co_await NextTurn{};
    co_return success();
}

QCoro::Task<Result<std::optional<User>>> FakeAuthRepository::getCurrentUser() {
    calls << QStringLiteral("getCurrentUser");
    ++checks;
    if (answerNextTurn)
        co_await NextTurn{};
    if (holdCheck)
        co_await wait();
    if (!restores.empty()) {
        auto answer = restores.front();
        restores.pop_front();
        co_return answer;
    }
    if (currentUser)
        co_return *currentUser;
    co_return Success<std::optional<User>>{session};
}

} // namespace korvane::test
