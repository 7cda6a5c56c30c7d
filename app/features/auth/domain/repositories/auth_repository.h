#pragma once

#include "core/auth/user.h"
#include "core/errors/result.h"
#include "features/auth/domain/entities/auth_session.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

// What the service said of a session restored from the account stored on this computer before it
// answered: the account as it holds it, or its refusal of the session in the user's words. Neither
// when it did not answer, or answered what was not foreseen: the session goes on from this computer.
struct SessionVerdict {
    std::optional<User> user;
    std::optional<QString> refusal;
};

// Signs a user in and out and restores the session at start-up. Never throws.
class AuthRepository {
public:
    virtual ~AuthRepository() = default;
    virtual QCoro::Task<Result<AuthSession>> login(QString email, QString motDePasse) = 0;
    // Always a Success.
    virtual QCoro::Task<Result<Unit>> logout() = 0;
    // A Success with nothing when there is no session; SessionEndedFailure when the service refused
    // the session saved here.
    virtual QCoro::Task<Result<std::optional<User>>> getCurrentUser() = 0;
    // `callback` runs, from the event loop, each time the service ends the session while it is
    // used (its refresh refused, the tokens cleared), until the handle is dropped.
    [[nodiscard]] virtual std::shared_ptr<void> onSessionEnded(std::function<void()> callback) {
        static_cast<void>(callback);
        return nullptr;
    }

    // Whether the user the latest getCurrentUser gave is the account stored on this computer, given
    // before the service answered its check of the session; true until awaitCheck has given its verdict.
    virtual bool checkPending() const { return false; }
    // That check's verdict once the service answers (or gives up); at once an empty one when no
    // check is pending.
    virtual QCoro::Task<SessionVerdict> awaitCheck() { co_return SessionVerdict{}; }
};

} // namespace korvane
