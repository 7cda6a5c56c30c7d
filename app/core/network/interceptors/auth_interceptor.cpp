#include "core/network/interceptors/auth_interceptor.h"

#include "core/auth/jwt_utils.h"
#include "core/errors/exceptions.h"
#include "core/network/interceptors/service_reach_interceptor.h"
#include "core/utils/app_logger.h"
#include "framework/async/cancellation.h"
#include "framework/async/clock.h"
#include "framework/json/json_reading.h"

#include <QCoreApplication>
#include <QTimer>

namespace korvane {

namespace {

const QString authorization = QStringLiteral("Authorization");

QString bearer(const QString& token) {
    return QStringLiteral("Bearer ") + token;
}

// Whether `token` may carry a request made for `account`: any token when it names none. Another
// account signed in on this computer since, its pair replaced the first one's.
bool carries(const std::optional<QString>& token, const QString& account) {
    if (account.isEmpty())
        return true;
    if (!token)
        return false;
    const auto claims = JwtUtils::decodePayload(*token);
    return claims && json::lenientText(*claims, "sub") == account;
}

} // namespace

QString AuthInterceptor::sessionOverText() {
    return QStringLiteral("La session de ce compte a pris fin : la requête n'est pas partie.");
}

http::HttpError AuthInterceptor::sessionOver(const http::RequestOptions& request, const QString& why) {
    const http::HttpError error(http::ErrorKind::ConnectionError, request, std::nullopt, why);
    return error.withCause(std::make_shared<const SessionEndedException>(why));
}

// One refresh that several waiters share.
struct AuthInterceptor::InFlight {
    struct Waiter {
        std::coroutine_handle<> handle;
        std::shared_ptr<async::Cancellation> cancellation;
    };
    bool done = false;
    RefreshOutcome outcome;
    std::vector<Waiter> waiters;

    struct Awaiter {
        std::shared_ptr<InFlight> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> h) {
            state->waiters.push_back({h, async::currentCancellation()});
        }
        RefreshOutcome await_resume() const { return state->outcome; }
    };

    void finish(RefreshOutcome result) {
        done = true;
        outcome = std::move(result);
        // Waiters go on from the event loop, not inside the code that finished the refresh.
        for (auto& w : std::exchange(waiters, {}))
            QTimer::singleShot(0, QCoreApplication::instance(),
                               [w] { async::resumeUnder(w.cancellation, w.handle); });
    }
};

AuthInterceptor::AuthInterceptor(std::shared_ptr<TokenStorage> tokenStorage,
                                 std::shared_ptr<http::HttpClient> bareClient,
                                 std::shared_ptr<ServiceReach> reach, std::shared_ptr<SessionEnd> sessionEnd)
    : tokenStorage_(std::move(tokenStorage))
    , bareClient_(std::move(bareClient))
    , reach_(std::move(reach))
    , sessionEnd_(std::move(sessionEnd)) {}

bool AuthInterceptor::isPublicEndpoint(const QString& path) {
    return path.contains(QLatin1String("/auth/login")) || path.contains(QLatin1String("/auth/refresh")) ||
           path.contains(QLatin1String("/health"));
}

bool AuthInterceptor::isSignOutEndpoint(const QString& path) {
    return path.contains(QLatin1String("/auth/logout"));
}

QCoro::Task<http::RequestOptions>
AuthInterceptor::withStoredRefreshToken(std::shared_ptr<TokenStorage> storage, http::RequestOptions options) {
    if (!isSignOutEndpoint(options.path) || !options.body || !options.body->is_object() ||
        !options.body->contains("refreshToken"))
        co_return options;
    try {
        const std::optional<QString> stored = co_await storage->readRefreshToken();
        if (stored && !stored->isEmpty())
            (*options.body)["refreshToken"] = stored->toStdString();
    } catch (const std::exception& e) {
        appLogger().w(QStringLiteral("Jeton de renouvellement illisible : déconnexion envoyée telle quelle."),
                      QString::fromUtf8(e.what()));
    }
    co_return options;
}

QCoro::Task<http::RequestStep> AuthInterceptor::queuedRequest(http::RequestOptions options) {
    const std::uint64_t turn = ++turns_;
    if (isPublicEndpoint(options.path))
        co_return http::RequestStep::next(std::move(options));

    auto storage = tokenStorage_;
    std::optional<QString> token;
    bool expired = false;
    try {
        token = co_await storage->readAccessToken();
        if (token)
            expired = co_await storage->isAccessExpired();
    } catch (const std::exception& e) {
        // Without a readable token the request goes without one; a 401 is handled later.
        appLogger().w(QStringLiteral("Jeton d'accès illisible : requête envoyée sans jeton."),
                      QString::fromUtf8(e.what()));
        token.reset();
    }
    // Ended by the service: nothing of the account leaves until a sign-in stores a pair again.
    if (sessionEnd_ && sessionEnd_->ended()) {
        if (!token)
            co_return http::RequestStep::reject(sessionOver(options));
        sessionEnd_->resumed();
    }
    if (!carries(token, options.onBehalfOf)) {
        // No pair stored at all: the session it was made in ended (signed out in another window).
        if (!token && sessionEnd_)
            sessionEnd_->end();
        co_return http::RequestStep::reject(sessionOver(options));
    }
    if (token && expired) {
        if (turn <= unansweredServesUntil_) {
            // Waited behind a refresh the service left unanswered: another would wait as long.
            token.reset();
        } else {
            const RefreshOutcome outcome = co_await sharedRefresh();
            token = outcome.accessToken;
            if (token && !carries(token, options.onBehalfOf))
                co_return http::RequestStep::reject(sessionOver(options));
            // Sent without a token, it would come back 401 and spend the refused token again.
            if (outcome.refused) {
                const bool ended = co_await endedBy(storage, outcome);
                if (ended) {
                    appLogger().i(QStringLiteral("Session terminée par le service : renouvellement refusé."));
                    if (sessionEnd_)
                        sessionEnd_->end(true);
                }
                if (ended || (sessionEnd_ && sessionEnd_->ended()))
                    co_return http::RequestStep::reject(sessionOver(options, SessionEnd::reason()));
            }
        }
    }
    // The service stopped answering while this request waited for its turn or its token.
    if (reach_ && !ServiceReachInterceptor::passesSpell(options))
        if (auto error = reach_->turnAway(options))
            co_return http::RequestStep::reject(std::move(*error));
    if (token)
        options.headers.set(authorization, bearer(*token));
    http::RequestOptions leaving = co_await withStoredRefreshToken(storage, std::move(options));
    co_return http::RequestStep::next(std::move(leaving));
}

QCoro::Task<http::ErrorStep> AuthInterceptor::queuedError(http::HttpError error) {
    if (error.statusCode() != 401 || error.request().path.contains(QLatin1String("/auth/refresh")))
        co_return http::ErrorStep::next(std::move(error));

    auto storage = tokenStorage_;
    auto bare = bareClient_;
    const RefreshOutcome outcome = co_await sharedRefresh();

    // Refreshed with another account's pair (signed in since): not sent again under it.
    if (outcome.accessToken && !carries(outcome.accessToken, error.request().onBehalfOf))
        co_return http::ErrorStep::next(std::move(error));
    if (outcome.accessToken) {
        http::RequestOptions retry = co_await withStoredRefreshToken(storage, error.request());
        retry.headers.set(authorization, bearer(*outcome.accessToken));
        std::optional<http::Response> answer;
        std::optional<http::HttpError> retryError;
        try {
            answer = co_await bare->fetch(std::move(retry));
        } catch (const http::HttpError& e) {
            retryError = e;
        }
        if (answer)
            co_return http::ErrorStep::resolve(std::move(*answer));
        co_return http::ErrorStep::next(std::move(*retryError));
    }

    // The service left the refresh unanswered: the session may well go on.
    if (outcome.unanswered)
        co_return http::ErrorStep::next(std::move(error));
    // A sign-in refused is no session's end.
    const bool ended = co_await endedBy(storage, outcome);
    if (!ended || isPublicEndpoint(error.request().path))
        co_return http::ErrorStep::next(std::move(error));
    appLogger().i(QStringLiteral("Session terminée par le service : renouvellement refusé."));
    if (sessionEnd_)
        sessionEnd_->end(outcome.refreshToken.has_value());
    co_return http::ErrorStep::next(
        error.withCause(std::make_shared<const SessionEndedException>(SessionEnd::reason())));
}

QCoro::Task<bool> AuthInterceptor::endedBy(std::shared_ptr<TokenStorage> storage, RefreshOutcome outcome) {
    // Another sign-in or refresh may have stored a new pair meanwhile; that one stays.
    bool ended = false;
    try {
        const auto stored = co_await storage->readRefreshToken();
        if (stored == outcome.refreshToken) {
            co_await storage->clear();
            ended = true;
        }
    } catch (const std::exception& e) {
        appLogger().w(QStringLiteral("Impossible d'effacer les jetons de session."),
                      QString::fromUtf8(e.what()));
    }
    co_return ended;
}

QCoro::Task<std::optional<QString>> AuthInterceptor::refreshToken() {
    const RefreshOutcome outcome = co_await sharedRefresh();
    co_return outcome.accessToken;
}

QCoro::Task<AuthInterceptor::RefreshOutcome> AuthInterceptor::sharedRefresh() {
    // Named objects only: g++ 12 mishandles temporaries that live across a co_await.
    const std::shared_ptr<InFlight> running = inFlight_;
    if (running) {
        InFlight::Awaiter joining{running};
        RefreshOutcome joined = co_await joining;
        co_return joined;
    }
    auto state = std::make_shared<InFlight>();
    inFlight_ = state;
    // Every waiter's refresh: the work that happened to start it may be cancelled meanwhile, and
    // a refresh cut short would leave the session without tokens.
    auto storage = tokenStorage_;
    auto bare = bareClient_;
    auto reach = reach_;
    auto refresh = async::startUncancelled([&] { return performRefresh(storage, bare, reach); });
    RefreshOutcome outcome = co_await std::move(refresh);
    // Safe to touch: the client's chain holds the interceptor while its requests run.
    if (inFlight_ == state)
        inFlight_.reset();
    // The requests waiting for their turn now came while it ran.
    if (outcome.unanswered)
        unansweredServesUntil_ = turns_ + requestsWaiting();
    state->finish(outcome);
    co_return outcome;
}

QCoro::Task<AuthInterceptor::RefreshOutcome>
AuthInterceptor::performRefresh(std::shared_ptr<TokenStorage> storage, std::shared_ptr<http::HttpClient> bare,
                                std::shared_ptr<ServiceReach> reach) {
    RefreshOutcome outcome;
    std::uint64_t departure = 0;
    try {
        outcome.refreshToken = co_await storage->readRefreshToken();
        if (!outcome.refreshToken)
            co_return outcome;
        // While the service leaves requests unanswered, the refresh would wait as they do.
        if (reach && reach->outOfReach()) {
            outcome.unanswered = true;
            co_return outcome;
        }
        nlohmann::ordered_json body = {{"refreshToken", outcome.refreshToken->toStdString()}};
        departure = reach ? reach->depart() : 0;
        const http::Response answer = co_await bare->post(QStringLiteral("/auth/refresh"), std::move(body));
        if (reach)
            reach->noteAnswered();
        const auto tokens = answer.data.is_object() ? answer.data.value("tokens", nlohmann::ordered_json())
                                                    : nlohmann::ordered_json();
        const auto accessToken = json::lenientText(tokens, "accessToken");
        const auto refreshToken = json::lenientText(tokens, "refreshToken");
        if (!accessToken || !refreshToken) {
            appLogger().w(
                QStringLiteral("Réponse de renouvellement de session incomplète : jetons absents."));
            // Taken all the same: the token is spent.
            outcome.refused = true;
            co_return outcome;
        }
        QDateTime expiresAt =
            JwtUtils::extractExpiry(*accessToken).value_or(async::clock().nowLocal().addSecs(900));
        co_await storage->save(*accessToken, expiresAt, *refreshToken);
        outcome.accessToken = accessToken;
    } catch (const http::HttpError& e) {
        // Refused, timed out or unreachable: no new token.
        outcome.unanswered = leftUnanswered(e);
        outcome.refused = answered(e);
        if (reach)
            reach->note(e, departure);
    } catch (const std::exception& e) {
        appLogger().w(QStringLiteral("Renouvellement de session impossible."), QString::fromUtf8(e.what()));
    }
    co_return outcome;
}

} // namespace korvane
