#include "core/network/interceptors/service_reach_interceptor.h"

namespace korvane {

ServiceReachInterceptor::ServiceReachInterceptor(std::shared_ptr<ServiceReach> reach)
    : reach_(std::move(reach)) {}

QCoro::Task<http::ResponseStep> ServiceReachInterceptor::onResponse(http::Response response) {
    reach_->noteAnswered();
    co_return http::ResponseStep::next(std::move(response));
}

QCoro::Task<http::ErrorStep> ServiceReachInterceptor::onError(http::HttpError error) {
    reach_->note(error);
    co_return http::ErrorStep::next(std::move(error));
}

} // namespace korvane
