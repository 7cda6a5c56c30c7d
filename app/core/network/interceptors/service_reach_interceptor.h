#pragma once

#include "core/network/service_reach.h"
#include "framework/http/interceptor.h"

#include <memory>

namespace korvane {

// The first link of the chain: tells the client's ServiceReach of every answer and of every
// request left unanswered, before any other link acts on it (a 401 the authentication link then
// retries was an answer all the same). Changes nothing.
class ServiceReachInterceptor : public http::Interceptor {
public:
    explicit ServiceReachInterceptor(std::shared_ptr<ServiceReach> reach);

    QCoro::Task<http::ResponseStep> onResponse(http::Response response) override;
    QCoro::Task<http::ErrorStep> onError(http::HttpError error) override;

private:
    std::shared_ptr<ServiceReach> reach_;
};

} // namespace korvane
