/*
 * Signs in and out with the web service and restores a saved session, falling back on the account
 * cached on this computer. A restore reads the access token, asks the service through a shared
 * Check, and may hand out the cached account while that Check still runs; awaitCheck then gives
 * its verdict. Sign-in and sign-out move the sessions_ counter and drop pending_, so that an
 * answer to an earlier session is ignored. Calls to the service go through remoteCall, which
 * yields a Result, and work whose failure must not surface goes through sideStep.
 */
#include "features/auth/data/repositories/auth_repository_impl.h"

#include "core/auth/jwt_utils.h"
#include "core/auth/session_end.h"
#include "core/auth/token_storage.h"
#include "core/network/api_error.h"
#include "core/network/connectivity_service.h"
#include "core/network/remote_call.h"
#include "core/utils/app_logger.h"
#include "core/utils/bounded_wait.h"
#include "core/utils/offline_first.h"
#include "features/auth/data/models/user_dto_mapper.h"
#include "features/auth/domain/entities/session_ended.h"
#include "framework/async/cancellation.h"
#include "framework/async/clock.h"
#include "framework/http/http_error.h"
#include "framework/json/json_reading.h"

#include <QCoreApplication>
#include <QTimer>

#include <coroutine>
#include <exception>

namespace korvane {

namespace {

// Without an "exp" claim the session is given a quarter of an hour.
constexpr qint64 defaultLifetimeSeconds = 900;

// The sign-in keeps the interceptor's words for validation, server and network errors.
const FailureTable authFailures{
    {
        {onCause(CauseKind::Validation), FailureKind::Validation, Wording::Cause, {}, true},
        {onCause(CauseKind::Forbidden), FailureKind::Forbidden, Wording::Fixed,
         QStringLiteral("Compte désactivé. Contactez votre administrateur.")},
        {onCause(CauseKind::Unauthorized), FailureKind::Auth, Wording::Fixed, AuthFailure::standardMessage()},
        {onCause(CauseKind::Server), FailureKind::Server, Wording::Cause, {}},
        {onCause(CauseKind::Network), FailureKind::Network, Wording::Cause, {}},
        {onAnyHttpError(), FailureKind::Unknown, Wording::Fixed, QStringLiteral("Échec de la connexion.")},
    },
    QStringLiteral("Échec inattendu de la connexion"),
};

// "/auth/me" at a restore: a refused token ends the session, any other HTTP error leaves it to the
// cached account, anything else counts as no user (logged).
const FailureTable meFailures{
    {
        {onCause(CauseKind::Unauthorized), FailureKind::Unauthorized, Wording::Fixed, {}},
        {onAnyHttpError(), FailureKind::Network, Wording::Description, {}},
        {onOtherError(), FailureKind::Unknown, Wording::Fixed, {}},
    },
    QStringLiteral("Échec de la restauration de la session"),
};

} // namespace

// A restore's question to the service, and what its answer left in the store and the tokens.
struct AuthRepositoryImpl::Check {
    // NoAnswer is the starting value and stays when the service could not be reached or the
    // session changed meanwhile; in a restore it leads to the cached account. Unforeseen gives no
    // user instead, without trying the cache.
    enum class Outcome { NoAnswer, Account, Refused, Unforeseen };
    Outcome outcome = Outcome::NoAnswer;
    std::optional<User> user;
    bool done = false;
    // Room for one waiting coroutine: a second one suspended on the same check would replace the
    // first.
    std::coroutine_handle<> waiter;
    std::shared_ptr<async::Cancellation> cancellation;

    struct Awaiter {
        std::shared_ptr<Check> check;
        // A check that has already ended lets the waiter go on without suspending; finish would
        // not be called again to wake it.
        bool await_ready() const noexcept { return check->done; }
        // Keeps the waiter's own cancellation beside its handle, so that finish resumes it under
        // that one and not under whichever is current when the check ends.
        void await_suspend(std::coroutine_handle<> h) {
            check->waiter = h;
            check->cancellation = async::currentCancellation();
        }
        void await_resume() const noexcept {}
    };

    // The exchange empties waiter as it reads it, so the handle is scheduled at most once. With
    // nobody waiting, only done is set, and a later awaiter sees it in await_ready.
    void finish() {
        done = true;
        // The waiter goes on from the event loop, not inside the code that ended the check.
        if (const auto h = std::exchange(waiter, {}))
            QTimer::singleShot(0, QCoreApplication::instance(),
                               [h, c = cancellation] { async::resumeUnder(c, h); });
    }
};

AuthRepositoryImpl::AuthRepositoryImpl(std::shared_ptr<AuthRemoteDataSource> remote,
                                       std::shared_ptr<AuthLocalDataSource> local,
                                       std::shared_ptr<TokenStorage> tokens,
                                       std::shared_ptr<ConnectivityService> connectivity,
                                       std::shared_ptr<ServiceReach> reach,
                                       std::chrono::milliseconds storedAccountWait,
                                       std::shared_ptr<SessionEnd> sessionEnd)
    : remote_(std::move(remote))
    , local_(std::move(local))
    , tokens_(std::move(tokens))
    , connectivity_(std::move(connectivity))
    , reach_(std::move(reach))
    , storedAccountWait_(storedAccountWait)
    , sessionEnd_(std::move(sessionEnd)) {}

// Returns a null handle when no SessionEnd was given; the callback is then never run.
std::shared_ptr<void> AuthRepositoryImpl::onSessionEnded(std::function<void()> callback) {
    if (!sessionEnd_)
        return nullptr;
    // A weak pointer, so that the registered callback does not keep the repository alive. Should
    // the repository be gone, the caller's callback still runs and only the reset of the account
    // is skipped.
    const std::weak_ptr<AuthRepositoryImpl> weak = weak_from_this();
    return sessionEnd_->onEnded([weak, callback = std::move(callback)] {
        if (const auto self = weak.lock())
            self->currentUserId_.reset();
        callback();
    });
}

FailurePtr AuthRepositoryImpl::mapErrorToFailure(const http::HttpError& error) {
    return failureFor(authFailures, error);
}

// The outcome of sideStep is dropped on purpose: neither a sign-in nor a restore confirmed by the
// service may fail because the cache could not be written.
QCoro::Task<> AuthRepositoryImpl::cacheQuietly(UserDto user) {
    auto copie = sideStep(
        local_->cacheUser(std::move(user)),
        QStringLiteral("Compte non mis en cache : la session ne pourra pas être restaurée hors ligne"));
    co_await std::move(copie);
}

// An empty optional means that no request was sent for want of a connection; login turns it into
// an OfflineFailure. Errors of the request or of the token storage leave as exceptions, for the
// remoteCall around this coroutine.
QCoro::Task<std::optional<LoginResponseDto>> AuthRepositoryImpl::openSession(QString email,
                                                                             QString motDePasse) {
    const bool connected = co_await connectivity_->isConnected();
    if (!connected)
        co_return std::nullopt;
    LoginRequestDto request{email, motDePasse};
    LoginResponseDto answer = co_await remote_->login(std::move(request));
    const std::optional<QDateTime> expiry = JwtUtils::extractExpiry(answer.accessToken);
    // The token's own expiry wins. Without one, a sign-in at 10:00:00 is saved as expiring 900
    // seconds later, at 10:15:00.
    const QDateTime expiresAt = expiry ? *expiry : async::clock().nowLocal().addSecs(defaultLifetimeSeconds);
    // Awaited before the answer is returned, so login reports a success only once the tokens have
    // been saved.
    co_await tokens_->save(answer.accessToken, expiresAt, answer.refreshToken);
    co_return answer;
}

QCoro::Task<Result<AuthSession>> AuthRepositoryImpl::login(QString email, QString motDePasse) {
    auto opening = remoteCall(authFailures, openSession(std::move(email), std::move(motDePasse)));
    const Result<std::optional<LoginResponseDto>> opened = co_await std::move(opening);
    if (opened.isFailure())
        co_return fail(opened.failure());
    if (!opened.value())
        co_return fail(OfflineFailure::make(
            QStringLiteral("Une connexion Internet est requise pour la première connexion.")));
    const std::optional<LoginResponseDto>& answer = opened.value();
    // Reached only after an accepted sign-in: a refused or offline attempt leaves the counter and
    // a pending check as they were. From here, an answer still awaited for the former session no
    // longer matches.
    ++sessions_;
    pending_.reset();
    co_await cacheQuietly(answer->user);
    currentUserId_ = answer->user.id;
    AuthSession session{UserDtoMapper::toEntity(answer->user)};
    session.keptForThisRunOnly = tokens_->keptForThisRunOnly();
    co_return Success<AuthSession>{std::move(session)};
}

// The order matters: the refresh token is read before the tokens are cleared, because the
// service's sign-out needs it. An exception in one step skips the following ones, and logout then
// clears the tokens itself.
QCoro::Task<> AuthRepositoryImpl::closeSession() {
    const std::optional<QString> refreshToken = co_await tokens_->readRefreshToken();
    if (refreshToken && !refreshToken->isEmpty())
        co_await remote_->logout(*refreshToken);
    if (currentUserId_)
        co_await local_->deleteById(*currentUserId_);
    co_await tokens_->clear();
    currentUserId_.reset();
}

QCoro::Task<Result<Unit>> AuthRepositoryImpl::logout() {
    // Moved before the first wait, so that a check answered while the sign-out is under way
    // already finds another session number and leaves the tokens alone.
    ++sessions_;
    pending_.reset();
    auto fermeture = sideStep(closeSession(), QStringLiteral("Échec de la déconnexion"), log::Level::Error);
    const bool fermee = co_await std::move(fermeture);
    // closeSession may have stopped before its own clear, for instance when the service could not
    // be reached. This second attempt keeps the tokens from outliving the sign-out, and its
    // failure is only logged.
    if (!fermee) {
        auto effacement = sideStep(tokens_->clear(), QStringLiteral("Jetons non effacés à la déconnexion"),
                                   log::Level::Error);
        co_await std::move(effacement);
    }
    co_return success();
}

QCoro::Task<> AuthRepositoryImpl::settleAnswer(std::shared_ptr<Check> check) {
    // Copied before the request is sent, for comparison afterwards. If it is 3 here and a sign-out
    // makes sessions_ 4 during the wait, the answer is dropped: nothing is cached or cleared, and
    // the outcome stays NoAnswer.
    const std::uint64_t session = sessions_;
    auto lecture = remoteCall(meFailures, remote_->me());
    const Result<UserDto> fromService = co_await std::move(lecture);
    // Signed out, or in again, meanwhile: the answer is of a session that is no more.
    if (session != sessions_)
        co_return;
    if (fromService.isSuccess()) {
        co_await cacheQuietly(fromService.value());
        currentUserId_ = fromService.value().id;
        check->user = UserDtoMapper::toEntity(fromService.value());
        check->outcome = Check::Outcome::Account;
        co_return;
    }
    const FailurePtr& failure = fromService.failure();
    // Only this failure clears the tokens. A Forbidden or server error falls under the table's
    // general HTTP row, becomes a network failure and leaves them in place.
    if (failure->is<UnauthorizedFailure>()) {
        co_await tokens_->clear();
        check->outcome = Check::Outcome::Refused;
        co_return;
    }
    if (failure->is<UnknownFailure>()) {
        check->outcome = Check::Outcome::Unforeseen;
        co_return;
    }
    // The outcome is left at NoAnswer, which sends restore on to the cached account.
    appLogger().i(QStringLiteral("Service injoignable : session cherchée dans le cache local"),
                  failure->message());
}

QCoro::Task<> AuthRepositoryImpl::askService(std::shared_ptr<Check> check) {
    // Left going on past the restore, the check keeps its repository.
    const auto self = shared_from_this();
    // An exception from settleAnswer is absorbed here, so that finish below is still reached;
    // otherwise a coroutine suspended in awaitCheck would never be resumed.
    auto reglement = sideStep(settleAnswer(check), QStringLiteral("Échec de la restauration de la session"),
                              log::Level::Error);
    if (!co_await std::move(reglement))
        check->outcome = Check::Outcome::Unforeseen;
    // Comes last: the waiter reads outcome and user once resumed, so both must be settled by then.
    check->finish();
}

// Decodes the token's payload and looks up its "sub" text as the account id: a subject "u7" leads
// to findById("u7"). An unreadable payload, a missing subject and an unknown id alike give no
// account.
QCoro::Task<std::optional<User>> AuthRepositoryImpl::storedAccount(QString accessToken) {
    const auto claims = TokenStorage::decodePayload(accessToken);
    const std::optional<QString> sub = claims ? json::lenientText(*claims, "sub") : std::nullopt;
    if (!sub)
        co_return std::nullopt;
    const QString subject = *sub;
    const std::optional<UserRow> row = co_await local_->findById(subject);
    if (!row)
        co_return std::nullopt;
    co_return UserDtoMapper::fromRow(*row);
}

QCoro::Task<AuthRepositoryImpl::Restored> AuthRepositoryImpl::restore() {
    // A check left by an earlier restore must not be taken for this one's.
    pending_.reset();
    Restored restored;
    const std::optional<QString> accessToken = co_await tokens_->readAccessToken();
    if (!accessToken)
        co_return restored;

    const bool connected = co_await connectivity_->isConnected();
    if (connected) {
        // With the account stored here, a slow service is waited for as a list is: the session
        // then goes on from this computer while the service's check goes on.
        std::optional<User> stored;
        // Without a time limit the service is waited for in any case, so reading the cached
        // account first would serve no purpose.
        if (storedAccountWait_ != async::noTimeLimit) {
            // A store that cannot be read leaves the service to answer, however long it takes.
            auto lecture =
                sideStep(storedAccount(*accessToken),
                         QStringLiteral("Compte enregistré illisible : la session attend le service"));
            // sideStep wraps the optional in another: the outer one is empty when the read failed,
            // the inner one when there is no account. Both become an empty stored.
            stored = (co_await std::move(lecture)).value_or(std::nullopt);
        }
        auto check = std::make_shared<Check>();
        // The limit applies only when there is a stored account to give instead. A wait that runs
        // out therefore implies that stored has a value, which the lines below rely on when they
        // dereference it.
        auto attente = finishedWithin(askService(check), stored ? storedAccountWait_ : async::noTimeLimit,
                                      stored ? reach_ : nullptr);
        if (!co_await std::move(attente)) {
            // The check goes on by itself; keeping it here makes checkPending true and lets
            // awaitCheck find it.
            pending_ = check;
            currentUserId_ = stored->id;
            restored.user = stored;
            co_return restored;
        }
        switch (check->outcome) {
        case Check::Outcome::Account:
            restored.user = check->user;
            co_return restored;
        case Check::Outcome::Refused: {
            // The sign-in page fills in whose session it was.
            restored.refused = true;
            // Not read yet when there is no time limit, or when the first read found nothing. The
            // local copy of the access token serves here, since settleAnswer has already cleared
            // the stored tokens.
            if (!stored) {
                auto lecture = sideStep(storedAccount(*accessToken),
                                        QStringLiteral("Compte enregistré illisible : e-mail non repris"));
                stored = (co_await std::move(lecture)).value_or(std::nullopt);
            }
            if (stored)
                restored.email = stored->email;
            co_return restored;
        }
        case Check::Outcome::Unforeseen:
            co_return restored;
        case Check::Outcome::NoAnswer:
            break;
        }
    }

    // Reached with no connection or after NoAnswer. This read is not wrapped: its exception goes
    // up to the sideStep in getCurrentUser, which then has no restored user.
    auto lecture = storedAccount(*accessToken);
    restored.user = co_await std::move(lecture);
    if (restored.user)
        currentUserId_ = restored.user->id;
    co_return restored;
}

QCoro::Task<SessionVerdict> AuthRepositoryImpl::awaitCheck() {
    // This copy keeps the check alive through the wait, even if a sign-in or sign-out resets
    // pending_ meanwhile.
    const std::shared_ptr<Check> check = pending_;
    if (!check)
        co_return SessionVerdict{};
    // Named: g++ 12 destroys a braced temporary twice inside a coroutine.
    Check::Awaiter attente{check};
    co_await attente;
    // A restore begun during the wait may have put its own check here; only the one awaited is
    // removed.
    if (pending_ == check)
        pending_.reset();
    // Stays empty for NoAnswer and Unforeseen, so the caller carries on with the stored account.
    SessionVerdict verdict;
    if (check->outcome == Check::Outcome::Account)
        verdict.user = check->user;
    else if (check->outcome == Check::Outcome::Refused)
        verdict.refusal = SessionEnd::reason();
    co_return verdict;
}

QCoro::Task<Result<std::optional<User>>> AuthRepositoryImpl::getCurrentUser() {
    // The tokens stay after a failure: a later start may still restore the session.
    auto restauration =
        sideStep(restore(), QStringLiteral("Échec de la restauration de la session"), log::Level::Error);
    // Empty when restore threw; what follows then treats it as a restore that found no user.
    const std::optional<Restored> restored = co_await std::move(restauration);
    if (restored && restored->refused)
        co_return fail(SessionEndedFailure::make(restored->email));
    std::optional<User> user = restored ? restored->user : std::nullopt;
    // Asked only when there is no user: it tells a storage that refused to be read from a computer
    // with no saved session, which is a Success holding nothing.
    if (!user && tokens_->refusedARead())
        co_return fail(AuthFailure::make(sessionNotRead));
    co_return Success<std::optional<User>>{std::move(user)};
}

} // namespace korvane
