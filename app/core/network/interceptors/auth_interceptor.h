#pragma once

#include "core/auth/session_end.h"
#include "core/auth/token_storage.h"
#include "core/network/service_reach.h"
#include "framework/http/http_client.h"
#include "framework/http/interceptor.h"

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

// Puts the bearer token on requests, refreshes it shortly before it expires, and after a 401
// refreshes once and repeats the request through the bare client. Queued: requests wait in
// turn, and so do errors. It keeps no token of its own; every decision reads the storage. A
// refresh the service left unanswered serves the requests that waited for their turn meanwhile:
// they go without a token instead of each waiting for a refresh of its own. The refreshes'
// outcomes are told to `reach`, when given; while it finds the service silent no refresh is sent,
// and a request that waited here meanwhile ends at once as the reach's first link ends it
// (ServiceReach::turnAway). A request made for an account (RequestOptions::onBehalfOf) goes only
// under a token of that account: with another's stored (signed in since) or none, it ends unsent
// (sessionOver; with none, `sessionEnd` is told), and a 401 is not sent again under another
// account's refreshed pair. A 401 whose
// refresh the service refused ends the session: the tokens are cleared, `sessionEnd` is told, and
// the error's cause says so (SessionEndedException, SessionEnd::reason()); a sign-in refused is no
// session's end, and so does a refresh refused before a request leaves (the request ends unsent,
// the refused token never sent again). Once ended, no request leaves but a public one until a pair
// is stored again (SessionEnd::ended). A refresh left unanswered ends nothing: the tokens stay for
// the next try.
class AuthInterceptor : public http::QueuedInterceptor {
public:
    AuthInterceptor(std::shared_ptr<TokenStorage> tokenStorage, std::shared_ptr<http::HttpClient> bareClient,
                    std::shared_ptr<ServiceReach> reach = nullptr,
                    std::shared_ptr<SessionEnd> sessionEnd = nullptr);

    // Paths that never carry a token: any containing "/auth/login", "/auth/refresh" or "/health".
    static bool isPublicEndpoint(const QString& path);
    // The sign-out request: its "refreshToken" is the one stored when it leaves, so that a refresh
    // made on its way does not leave the new token alive on the service.
    static bool isSignOutEndpoint(const QString& path);

    // The error a request made for an account ends with, unsent, once another account's pair or
    // none is stored: a connection error whose cause (SessionEndedException) says sessionOverText().
    static http::HttpError sessionOver(const http::RequestOptions& request, const QString& why = sessionOverText());
    static QString sessionOverText();

    // The new access token, or nothing when there is no refresh token or the refresh failed.
    // A refresh already under way is joined rather than repeated.
    QCoro::Task<std::optional<QString>> refreshToken();

protected:
    QCoro::Task<http::RequestStep> queuedRequest(http::RequestOptions options) override;
    QCoro::Task<http::ErrorStep> queuedError(http::HttpError error) override;

private:
    struct RefreshOutcome {
        std::optional<QString> accessToken;
        // The refresh token the attempt used; nothing when none was stored.
        std::optional<QString> refreshToken;
        // The service left the refresh without an answer.
        bool unanswered = false;
        // The service answered it with a refusal: the refresh token is spent.
        bool refused = false;
    };
    struct InFlight;

    QCoro::Task<RefreshOutcome> sharedRefresh();
    // Clears the pair whose refresh `outcome` failed, unless another was stored since: whether the
    // session so ended.
    static QCoro::Task<bool> endedBy(std::shared_ptr<TokenStorage> storage, RefreshOutcome outcome);
    static QCoro::Task<http::RequestOptions> withStoredRefreshToken(std::shared_ptr<TokenStorage> storage,
                                                                    http::RequestOptions options);
    static QCoro::Task<RefreshOutcome> performRefresh(std::shared_ptr<TokenStorage> storage,
                                                      std::shared_ptr<http::HttpClient> bare,
                                                      std::shared_ptr<ServiceReach> reach);

    std::shared_ptr<TokenStorage> tokenStorage_;
    std::shared_ptr<http::HttpClient> bareClient_;
    std::shared_ptr<ServiceReach> reach_;
    std::shared_ptr<SessionEnd> sessionEnd_;
    std::shared_ptr<InFlight> inFlight_;
    // Turns of the request queue given so far; the last turn an unanswered refresh serves.
    std::uint64_t turns_ = 0;
    std::uint64_t unansweredServesUntil_ = 0;
};

} // namespace korvane
