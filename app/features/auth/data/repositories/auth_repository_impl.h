#pragma once

#include "features/auth/data/datasources/auth_local_data_source.h"
#include "features/auth/data/datasources/auth_remote_data_source.h"
#include "features/auth/domain/repositories/auth_repository.h"

#include "framework/async/wait_at_most.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace korvane {

class ConnectivityService;
class ServiceReach;
class SessionEnd;
class TokenStorage;

namespace http {
class HttpError;
}

class AuthRepositoryImpl final : public AuthRepository,
                                 public std::enable_shared_from_this<AuthRepositoryImpl> {
public:
    // `storedAccountWait`: how long a restore waits for "/auth/me" when the account the token names
    // is stored here (the lists' few seconds); past it the stored account is given and the check
    // goes on (checkPending). `reach` is told the service's pace (finishedWithin). `sessionEnd`: where
    // the HTTP client tells that the service ended the session in use (ApiClient::sessionEnd).
    AuthRepositoryImpl(std::shared_ptr<AuthRemoteDataSource> remote,
                       std::shared_ptr<AuthLocalDataSource> local, std::shared_ptr<TokenStorage> tokens,
                       std::shared_ptr<ConnectivityService> connectivity,
                       std::shared_ptr<ServiceReach> reach = nullptr,
                       std::chrono::milliseconds storedAccountWait = async::noTimeLimit,
                       std::shared_ptr<SessionEnd> sessionEnd = nullptr);

    // Needs the web service, even when the account is cached. Once the service has accepted
    // the credentials the sign-in succeeds: a failure to cache the account only costs the
    // offline restore.
    QCoro::Task<Result<AuthSession>> login(QString email, QString motDePasse) override;
    // Sends the sign-out when there is a refresh token, drops this run's cached account and
    // clears the tokens; succeeds whatever fails on the way.
    QCoro::Task<Result<Unit>> logout() override;
    // With an interface up, asks "/auth/me" (a refused token clears the tokens); otherwise, or
    // when the service cannot answer, the cached account named by the token's subject.
    // Anything unforeseen counts as no user and keeps the tokens. A secure storage that refused
    // the read (a keyring left locked) gives sessionNotRead: a saved session was not read. A token
    // the service refused (401 after a failed refresh) gives SessionEndedFailure with the e-mail of
    // the account stored here that it named.
    QCoro::Task<Result<std::optional<User>>> getCurrentUser() override;
    // A check left going on ends as a quick one would have: the account answered is cached, a
    // refused token (401 after a failed refresh) clears the tokens and gives
    // SessionEnd::reason(). A sign-in or sign-out meanwhile leaves its verdict empty and the tokens
    // alone.
    bool checkPending() const override { return pending_ != nullptr; }
    QCoro::Task<SessionVerdict> awaitCheck() override;
    // The session in use ends with it: this run's account is forgotten, as by a sign-out, but
    // nothing is sent and the cached account and waiting changes stay.
    std::shared_ptr<void> onSessionEnded(std::function<void()> callback) override;
    static inline const QString sessionNotRead = QStringLiteral(
        "Le trousseau sécurisé est resté verrouillé : la session enregistrée n'a pas été reprise. "
        "Connectez-vous à nouveau.");

    // The account signed in or restored during this run.
    const std::optional<QString>& currentUserId() const { return currentUserId_; }

    static FailurePtr mapErrorToFailure(const http::HttpError& error);

private:
    struct Check;
    // What a restore found: the user, or the service's refusal of the session saved here.
    struct Restored {
        std::optional<User> user;
        bool refused = false;
        std::optional<QString> email;
    };
    // Asks "/auth/me" and settles its answer into `check`, whatever it ends with.
    QCoro::Task<> askService(std::shared_ptr<Check> check);
    QCoro::Task<> settleAnswer(std::shared_ptr<Check> check);
    // The cached account named by the token's subject.
    QCoro::Task<std::optional<User>> storedAccount(QString accessToken);

    // Signs in with the web service and stores the tokens; nothing when no interface is up.
    QCoro::Task<std::optional<LoginResponseDto>> openSession(QString email, QString motDePasse);
    QCoro::Task<> cacheQuietly(UserDto user);
    QCoro::Task<> closeSession();
    QCoro::Task<Restored> restore();

    std::shared_ptr<AuthRemoteDataSource> remote_;
    std::shared_ptr<AuthLocalDataSource> local_;
    std::shared_ptr<TokenStorage> tokens_;
    std::shared_ptr<ConnectivityService> connectivity_;
    std::shared_ptr<ServiceReach> reach_;
    std::chrono::milliseconds storedAccountWait_;
    std::shared_ptr<SessionEnd> sessionEnd_;
    std::optional<QString> currentUserId_;
    // Bumped at each sign-in and sign-out: a check of an earlier session then says nothing.
    std::uint64_t sessions_ = 0;
    std::shared_ptr<Check> pending_;
};

} // namespace korvane
