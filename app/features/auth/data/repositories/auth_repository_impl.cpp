#include "features/auth/data/repositories/auth_repository_impl.h"

#include "core/auth/jwt_utils.h"
#include "core/auth/token_storage.h"
#include "core/network/api_error.h"
#include "core/network/connectivity_service.h"
#include "core/network/remote_call.h"
#include "core/utils/app_logger.h"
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
    try {
        co_await local_->cacheUser(std::move(user));
    } catch (const std::exception& e) {
        appLogger().w(
            QStringLiteral("Compte non mis en cache : la session ne pourra pas être restaurée hors ligne"),
            QString::fromUtf8(e.what()));
    }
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
    co_return Success<AuthSession>{AuthSession{UserDtoMapper::toEntity(answer->user)}};
}

QCoro::Task<Result<Unit>> AuthRepositoryImpl::logout() {
    std::exception_ptr failure;
    try {
        const std::optional<QString> refreshToken = co_await tokens_->readRefreshToken();
        if (refreshToken && !refreshToken->isEmpty())
            co_await remote_->logout(*refreshToken);
        if (currentUserId_)
            co_await local_->deleteById(*currentUserId_);
        co_await tokens_->clear();
        currentUserId_.reset();
        co_return success();
    } catch (...) {
        failure = std::current_exception();
    }
    appLogger().e(QStringLiteral("Échec de la déconnexion"), log::describeError(failure));
    try {
        co_await tokens_->clear();
    } catch (...) {
        appLogger().e(QStringLiteral("Jetons non effacés à la déconnexion"),
                      log::describeError(std::current_exception()));
    }
    co_return success();
}

QCoro::Task<Result<std::optional<User>>> AuthRepositoryImpl::getCurrentUser() {
    using Answer = Success<std::optional<User>>;
    try {
        const std::optional<QString> accessToken = co_await tokens_->readAccessToken();
        if (!accessToken)
            co_return Answer{std::nullopt};

        const bool connected = co_await connectivity_->isConnected();
        if (connected) {
            std::optional<UserDto> fromService;
            bool refused = false;
            try {
                fromService = co_await remote_->me();
            } catch (const http::HttpError& e) {
                refused = dynamic_cast<const UnauthorizedException*>(appException(e)) != nullptr;
                if (!refused)
                    appLogger().i(
                        QStringLiteral("Service injoignable : session cherchée dans le cache local"),
                        QString::fromUtf8(e.what()));
            }
            if (refused) {
                co_await tokens_->clear();
                co_return Answer{std::nullopt};
            }
            if (fromService) {
                co_await cacheQuietly(*fromService);
                currentUserId_ = fromService->id;
                co_return Answer{UserDtoMapper::toEntity(*fromService)};
            }
        }

        const auto claims = TokenStorage::decodePayload(*accessToken);
        const std::optional<QString> sub = claims ? json::lenientText(*claims, "sub") : std::nullopt;
        if (!sub)
            co_return Answer{std::nullopt};
        const QString subject = *sub;
        const std::optional<UserRow> row = co_await local_->findById(subject);
        if (!row)
            co_return Answer{std::nullopt};
        currentUserId_ = subject;
        co_return Answer{UserDtoMapper::fromRow(*row)};
    } catch (...) {
        // The tokens stay: a later start may still restore the session.
        appLogger().e(QStringLiteral("Échec de la restauration de la session"),
                      log::describeError(std::current_exception()));
    }
    co_return Answer{std::nullopt};
}

} // namespace korvane
