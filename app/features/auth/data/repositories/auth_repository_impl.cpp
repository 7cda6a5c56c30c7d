#include "features/auth/data/repositories/auth_repository_impl.h"

#include "core/auth/jwt_utils.h"
#include "core/auth/token_storage.h"
#include "core/network/api_error.h"
#include "core/network/connectivity_service.h"
#include "core/network/remote_call.h"
#include "core/utils/app_logger.h"
#include "core/utils/offline_first.h"
#include "features/auth/data/models/user_dto_mapper.h"
#include "framework/async/clock.h"
#include "framework/http/http_error.h"
#include "framework/json/json_reading.h"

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

AuthRepositoryImpl::AuthRepositoryImpl(std::shared_ptr<AuthRemoteDataSource> remote,
                                       std::shared_ptr<AuthLocalDataSource> local,
                                       std::shared_ptr<TokenStorage> tokens,
                                       std::shared_ptr<ConnectivityService> connectivity)
    : remote_(std::move(remote))
    , local_(std::move(local))
    , tokens_(std::move(tokens))
    , connectivity_(std::move(connectivity)) {}

FailurePtr AuthRepositoryImpl::mapErrorToFailure(const http::HttpError& error) {
    return failureFor(authFailures, error);
}

QCoro::Task<> AuthRepositoryImpl::cacheQuietly(UserDto user) {
    auto copie = sideStep(
        local_->cacheUser(std::move(user)),
        QStringLiteral("Compte non mis en cache : la session ne pourra pas être restaurée hors ligne"));
    co_await std::move(copie);
}

QCoro::Task<std::optional<LoginResponseDto>> AuthRepositoryImpl::openSession(QString email,
                                                                             QString motDePasse) {
    const bool connected = co_await connectivity_->isConnected();
    if (!connected)
        co_return std::nullopt;
    LoginRequestDto request{email, motDePasse};
    LoginResponseDto answer = co_await remote_->login(std::move(request));
    const std::optional<QDateTime> expiry = JwtUtils::extractExpiry(answer.accessToken);
    const QDateTime expiresAt = expiry ? *expiry : async::clock().nowLocal().addSecs(defaultLifetimeSeconds);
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
    co_await cacheQuietly(answer->user);
    currentUserId_ = answer->user.id;
    AuthSession session{UserDtoMapper::toEntity(answer->user)};
    session.keptForThisRunOnly = tokens_->keptForThisRunOnly();
    co_return Success<AuthSession>{std::move(session)};
}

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
    auto fermeture = sideStep(closeSession(), QStringLiteral("Échec de la déconnexion"), log::Level::Error);
    const bool fermee = co_await std::move(fermeture);
    if (!fermee) {
        auto effacement = sideStep(tokens_->clear(), QStringLiteral("Jetons non effacés à la déconnexion"),
                                   log::Level::Error);
        co_await std::move(effacement);
    }
    co_return success();
}

QCoro::Task<std::optional<User>> AuthRepositoryImpl::restore() {
    const std::optional<QString> accessToken = co_await tokens_->readAccessToken();
    if (!accessToken)
        co_return std::nullopt;

    const bool connected = co_await connectivity_->isConnected();
    if (connected) {
        auto lecture = remoteCall(meFailures, remote_->me());
        const Result<UserDto> fromService = co_await std::move(lecture);
        if (fromService.isSuccess()) {
            co_await cacheQuietly(fromService.value());
            currentUserId_ = fromService.value().id;
            co_return UserDtoMapper::toEntity(fromService.value());
        }
        const FailurePtr& failure = fromService.failure();
        if (failure->is<UnauthorizedFailure>()) {
            co_await tokens_->clear();
            co_return std::nullopt;
        }
        if (failure->is<UnknownFailure>())
            co_return std::nullopt;
        appLogger().i(QStringLiteral("Service injoignable : session cherchée dans le cache local"),
                      failure->message());
    }

    const auto claims = TokenStorage::decodePayload(*accessToken);
    const std::optional<QString> sub = claims ? json::lenientText(*claims, "sub") : std::nullopt;
    if (!sub)
        co_return std::nullopt;
    const QString subject = *sub;
    const std::optional<UserRow> row = co_await local_->findById(subject);
    if (!row)
        co_return std::nullopt;
    currentUserId_ = subject;
    co_return UserDtoMapper::fromRow(*row);
}

QCoro::Task<Result<std::optional<User>>> AuthRepositoryImpl::getCurrentUser() {
    // The tokens stay after a failure: a later start may still restore the session.
    auto restauration =
        sideStep(restore(), QStringLiteral("Échec de la restauration de la session"), log::Level::Error);
    const std::optional<std::optional<User>> user = co_await std::move(restauration);
    if ((!user || !*user) && tokens_->refusedARead())
        co_return fail(AuthFailure::make(sessionNotRead));
    co_return Success<std::optional<User>>{user.value_or(std::nullopt)};
}

} // namespace korvane
