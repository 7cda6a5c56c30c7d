#pragma once

#include "core/auth/session_providers.h"
#include "core/auth/user.h"
#include "features/auth/presentation/providers/auth_state.h"
#include "framework/state/provider.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace korvane {

class LoginUseCase;
class LogoutUseCase;
class GetCurrentUserUseCase;
struct SessionVerdict;

// Holds the session state. Built on first read in AuthChecking, it checks the stored session
// on the next event-loop turn; afterwards only login, logout and the service's end of the session
// in use (AuthUnauthenticated with SessionEnd::reason(), what of the account waits on this computer,
// and the account's e-mail) change the state.
//
//   auto& auth = scope.read(authNotifierProvider.notifier());
//   async::fireAndForget(auth.login(email, motDePasse), "connexion");
//
// Hold no reference to the notifier across awaits: read it again through the provider.
class AuthNotifier : public state::Notifier<AuthState> {
public:
    AuthState build() override;

    // AuthChecking, then AuthAuthenticated, or AuthUnauthenticated with the failure's message
    // (and the account's e-mail for a session the service refused) or without one when there is
    // no session. A session restored from this computer while the
    // service's check goes on (AuthAuthenticated::checkPending) ends checked when the service
    // answers, or in AuthUnauthenticated with its reason when it refuses the session.
    QCoro::Task<> checkSession();
    // AuthLoading, then AuthAuthenticated or AuthError. The texts go to the use case as typed.
    QCoro::Task<> login(QString email, QString motDePasse);
    // Always ends in AuthUnauthenticated without a message.
    QCoro::Task<> logout();

private:
    void settleCheck(std::uint64_t signIn, const SessionVerdict& verdict);
    // The service ended the session in use: the sign-in page, with why and whose.
    void sessionEnded();
    // The session `ended` is over for `reason`: AuthUnauthenticated with the reason, then what of
    // the account waits on this computer (keptForSignInText), unless signed in or out meanwhile.
    QCoro::Task<> endSession(AuthAuthenticated ended, QString reason);

    std::shared_ptr<LoginUseCase> loginUseCase_;
    std::shared_ptr<LogoutUseCase> logoutUseCase_;
    std::shared_ptr<GetCurrentUserUseCase> getCurrentUserUseCase_;
    std::shared_ptr<void> sessionEndWatch_;
    // Sign-outs under way.
    int signingOut_ = 0;
};

// One notifier for the life of the scope; currentUserProvider follows it.
inline const state::NotifierProvider<AuthNotifier> authNotifierProvider;

} // namespace korvane
