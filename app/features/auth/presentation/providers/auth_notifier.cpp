/*
 * Moves the session state along through coroutines. build() gives AuthChecking and schedules
 * checkSession(); login(), logout() and the end-of-session callback take it from there. Each
 * coroutine takes a lifeline before its first await and touches no member after it if the notifier
 * is gone. The number signedIn() puts on a session lets settleCheck() and endSession() drop an
 * answer about a session that has been replaced, and signingOut_ keeps a reason from being shown
 * for a sign-out the user asked for.
 */
#include "features/auth/presentation/providers/auth_notifier.h"

#include "core/core_providers.h"
#include "core/sync/kept_changes.h"

#include "features/auth/domain/entities/session_ended.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/settle.h"

#include <QTimer>

namespace korvane {

namespace {

// Numbers run from 1 upwards: the first session gets 1, the next 2, even for the same account. The
// default 0 of AuthAuthenticated is thus not used by a real session.
AuthAuthenticated signedIn(User user, bool keptForThisRunOnly = false, bool checkPending = false) {
    static std::uint64_t last = 0;
    return AuthAuthenticated{std::move(user), ++last, keptForThisRunOnly, checkPending};
}

} // namespace

AuthState AuthNotifier::build() {
    loginUseCase_ = ref().read(loginUseCaseProvider);
    logoutUseCase_ = ref().read(logoutUseCaseProvider);
    getCurrentUserUseCase_ = ref().read(getCurrentUserUseCaseProvider);
    sessionEndWatch_ = getCurrentUserUseCase_->onSessionEnded([this, alive = lifeline()] {
        if (alive)
            sessionEnded();
    });
    // Once this build has returned; a notifier disposed by then does nothing.
    QTimer::singleShot(0, [this, alive = lifeline()] {
        if (alive)
            async::fireAndForget(checkSession(), QStringLiteral("Vérification de la session"));
    });
    return AuthState::checking();
}

QCoro::Task<> AuthNotifier::checkSession() {
    const auto alive = lifeline();
    // A local copy keeps the use case alive across the awaits, even if the notifier goes.
    const auto useCase = getCurrentUserUseCase_;
    setState(AuthState::checking());
    const auto result = co_await useCase->call();
    if (!alive)
        co_return;
    if (result.isFailure()) {
        // Only a session ended by the service gives an e-mail; other failures bring their message
        // alone.
        const auto* ended = result.failure()->as<SessionEndedFailure>();
        setState(AuthUnauthenticated{result.failure()->message(), ended ? ended->email() : std::nullopt});
    } else if (const auto& user = result.value()) {
        const AuthAuthenticated session = signedIn(*user, false, useCase->checkPending());
        setState(session);
        // The restored session is already shown at this point; the wait for the service goes on
        // behind it.
        if (session.checkPending) {
            auto verification = useCase->awaitCheck();
            const SessionVerdict verdict = co_await std::move(verification);
            if (!alive)
                co_return;
            settleCheck(session.signIn, verdict);
        }
    } else {
        setState(AuthState::unauthenticated());
    }
}

void AuthNotifier::settleCheck(std::uint64_t signIn, const SessionVerdict& verdict) {
    const AuthState now = state();
    const auto* current = now.as<AuthAuthenticated>();
    // Signed out, or in again, meanwhile: the verdict is of a session that is no more.
    if (!current || current->signIn != signIn)
        return;
    if (verdict.refusal) {
        async::fireAndForget(endSession(*current, *verdict.refusal), QStringLiteral("Fin de session"));
        return;
    }
    // The copy keeps its signIn, so it still counts as the same session. The stored user stays
    // unless the verdict brings a newer one.
    AuthAuthenticated checked = *current;
    checked.checkPending = false;
    if (verdict.user)
        checked.user = *verdict.user;
    setState(std::move(checked));
}

void AuthNotifier::sessionEnded() {
    const AuthState now = state();
    // A restore's check says it itself; nobody signed in has nothing to end, and a sign-out under
    // way ends the session itself, without a reason.
    if (signingOut_)
        return;
    if (const auto* current = now.as<AuthAuthenticated>())
        async::fireAndForget(endSession(*current, SessionEnd::reason()), QStringLiteral("Fin de session"));
}

QCoro::Task<> AuthNotifier::endSession(AuthAuthenticated ended, QString reason) {
    const auto alive = lifeline();
    // A save cut short by the end is kept here: said, so that it is not taken again.
    auto kept = async::settle(keptChangesOf(ref().read(databaseProvider), ended.user.id));
    const async::Settled<KeptChanges> read = co_await std::move(kept);
    if (!alive)
        co_return;
    const AuthState now = state();
    const auto* current = now.as<AuthAuthenticated>();
    // The user may have signed out or in during the read above; this reason must not close another
    // session.
    if (signingOut_ || !current || current->signIn != ended.signIn)
        co_return;
    QString message = std::move(reason);
    // When the read gave no value, or nothing waits, the reason stands alone; otherwise the
    // waiting text follows on a new line.
    if (read.value)
        if (const QString waiting = keptForSignInText(*read.value); !waiting.isEmpty())
            message += QLatin1Char('\n') + waiting;
    setState(AuthUnauthenticated{message, ended.user.email});
}

QCoro::Task<> AuthNotifier::login(QString email, QString motDePasse) {
    const auto alive = lifeline();
    const auto useCase = loginUseCase_;
    setState(AuthState::loading());
    LoginParams params{std::move(email), std::move(motDePasse)};
    const auto result = co_await useCase->call(std::move(params));
    if (!alive)
        co_return;
    if (result.isFailure())
        setState(AuthError{result.failure()});
    else
        setState(signedIn(result.value().user, result.value().keptForThisRunOnly));
}

QCoro::Task<> AuthNotifier::logout() {
    const auto alive = lifeline();
    const auto useCase = logoutUseCase_;
    // Raised before the await so that an end of session reported meanwhile is ignored. It is a
    // count because two sign-outs can overlap, and the first to finish must not clear the mark of
    // the second.
    ++signingOut_;
    co_await useCase->call();
    if (!alive)
        co_return;
    --signingOut_;
    setState(AuthState::unauthenticated());
}

} // namespace korvane
