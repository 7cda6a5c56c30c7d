#pragma once

#include "core/network/service_reach.h"
#include "framework/http/interceptor.h"

#include <memory>

namespace korvane {

// The first link of the chain, the client's edge: while the service leaves requests unanswered,
// every request ends at once as unanswered (ServiceReach::turnAway), but the sign-in, the user's own
// act, and those let through by a user's retry while its probe answers (ServiceReach::userRetried);
// and it places each request it lets leave (RequestOptions::departure: one older than the latest
// answer starts no spell) and tells the client's ServiceReach of every answer and of every request
// left unanswered, before any other link acts on it (a 401 the authentication link then retries
// was an answer all the same).
class ServiceReachInterceptor : public http::Interceptor {
public:
    explicit ServiceReachInterceptor(std::shared_ptr<ServiceReach> reach);

    // The requests a spell lets through: the sign-in, whose page sets its own wait.
    static bool passesSpell(const http::RequestOptions& request);

    QCoro::Task<http::RequestStep> onRequest(http::RequestOptions options) override;
    QCoro::Task<http::ResponseStep> onResponse(http::Response response) override;
    QCoro::Task<http::ErrorStep> onError(http::HttpError error) override;

private:
    std::shared_ptr<ServiceReach> reach_;
};

} // namespace korvane
