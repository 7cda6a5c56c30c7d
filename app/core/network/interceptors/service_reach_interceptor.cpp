/*
 * Feeds one shared ServiceReach from both directions: a request asks it for leave to go and takes
 * a departure number from it, and the answer or error that comes back is reported to it, then
 * passed on unchanged.
 */
#include "core/network/interceptors/service_reach_interceptor.h"

namespace korvane {

ServiceReachInterceptor::ServiceReachInterceptor(std::shared_ptr<ServiceReach> reach)
    : reach_(std::move(reach)) {}

bool ServiceReachInterceptor::passesSpell(const http::RequestOptions& request) {
    return request.path.contains(QLatin1String("/auth/login"));
}

QCoro::Task<http::RequestStep> ServiceReachInterceptor::onRequest(http::RequestOptions options) {
    const auto reach = reach_;
    if (reach->outOfReach() && !passesSpell(options)) {
        if (reach->holding()) {
            auto attente = reach->awaitHold();
            co_await std::move(attente);
        }
        // Asked after the hold, not before: an answer that came meanwhile has ended the spell, and
        // turnAway then gives nothing.
        if (auto error = reach->turnAway(options))
            co_return http::RequestStep::reject(std::move(*error));
    }
    options.departure = reach->depart();
    co_return http::RequestStep::next(std::move(options));
}

QCoro::Task<http::ResponseStep> ServiceReachInterceptor::onResponse(http::Response response) {
    reach_->noteAnswered();
    co_return http::ResponseStep::next(std::move(response));
}

QCoro::Task<http::ErrorStep> ServiceReachInterceptor::onError(http::HttpError error) {
    reach_->note(error);
    co_return http::ErrorStep::next(std::move(error));
}

} // namespace korvane
