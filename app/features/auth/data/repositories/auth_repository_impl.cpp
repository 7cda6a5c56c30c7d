#include "features/auth/data/repositories/auth_repository_impl.h"

#include "core/auth/jwt_utils.h"
#include "core/auth/token_storage.h"
#include "core/network/api_error.h"
#include "core/network/connectivity_service.h"
#include "core/utils/app_logger.h"
#include "features/auth/data/models/user_dto_mapper.h"
#include "framework/async/clock.h"
#include "framework/http/http_error.h"

#include <exception>

namespace korvane {

namespace {

// Without an "exp" claim the session is given a quarter of an hour.
constexpr qint64 defaultLifetimeSeconds = 900;

QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Erreur inconnue");
    }
}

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
    const AppException* cause = appException(error);
    if (const auto* e = dynamic_cast<const ValidationException*>(cause))
        return ValidationFailure::make(e->message(), e->fieldErrors());
    if (dynamic_cast<const ForbiddenException*>(cause))
        return ForbiddenFailure::make(QStringLiteral("Compte désactivé. Contactez votre administrateur."));
    if (dynamic_cast<const UnauthorizedException*>(cause))
        return AuthFailure::make(QStringLiteral("Identifiants incorrects."));
    if (const auto* e = dynamic_cast<const ServerException*>(cause))
        return ServerFailure::make(e->message());
    if (const auto* e = dynamic_cast<const NetworkException*>(cause))
        return NetworkFailure::make(e->message());
    return UnknownFailure::make(QStringLiteral("Échec de la connexion."));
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

QCoro::Task<Result<AuthSession>> AuthRepositoryImpl::login(QString email, QString motDePasse) {
    std::optional<LoginResponseDto> answer;
    std::exception_ptr unexpected;
    try {
        const bool connected = co_await connectivity_->isConnected();
        if (!connected)
            co_return fail(OfflineFailure::make(
                QStringLiteral("Une connexion Internet est requise pour la première connexion.")));
        LoginRequestDto request{email, motDePasse};
        answer = co_await remote_->login(std::move(request));
        const std::optional<QDateTime> expiry = JwtUtils::extractExpiry(answer->accessToken);
        const QDateTime expiresAt =
            expiry ? *expiry : async::clock().nowLocal().addSecs(defaultLifetimeSeconds);
        co_await tokens_->save(answer->accessToken, expiresAt, answer->refreshToken);
    } catch (const http::HttpError& e) {
        co_return fail(mapErrorToFailure(e));
    } catch (...) {
        unexpected = std::current_exception();
    }
    if (unexpected) {
        appLogger().e(QStringLiteral("Échec inattendu de la connexion"), describe(unexpected));
        co_return fail(UnknownFailure::standard());
    }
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
    appLogger().e(QStringLiteral("Échec de la déconnexion"), describe(failure));
    try {
        co_await tokens_->clear();
    } catch (...) {
        appLogger().e(QStringLiteral("Jetons non effacés à la déconnexion"),
                      describe(std::current_exception()));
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
        if (!claims || !claims->is_object())
            co_return Answer{std::nullopt};
        const auto sub = claims->find("sub");
        if (sub == claims->end() || !sub->is_string())
            co_return Answer{std::nullopt};
        const QString subject = QString::fromStdString(sub->get<std::string>());
        const std::optional<UserRow> row = co_await local_->findById(subject);
        if (!row)
            co_return Answer{std::nullopt};
        currentUserId_ = subject;
        co_return Answer{UserDtoMapper::fromRow(*row)};
    } catch (...) {
        // The tokens stay: a later start may still restore the session.
        appLogger().e(QStringLiteral("Échec de la restauration de la session"),
                      describe(std::current_exception()));
    }
    co_return Answer{std::nullopt};
}

} // namespace korvane
