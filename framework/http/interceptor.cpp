/*
 * Supplies the pass-through steps of a link and the queued variant, which waits for its phase's
 * lock before calling the matching queued function. Each phase has its own lock, so a call waiting
 * in one doesn't hold up the others.
 */
#include "framework/http/interceptor.h"

namespace korvane::http {

QCoro::Task<RequestStep> Interceptor::onRequest(RequestOptions options) {
    co_return RequestStep::next(std::move(options));
}

QCoro::Task<ResponseStep> Interceptor::onResponse(Response response) {
    co_return ResponseStep::next(std::move(response));
}

QCoro::Task<ErrorStep> Interceptor::onError(HttpError error) {
    co_return ErrorStep::next(std::move(error));
}

QCoro::Task<RequestStep> QueuedInterceptor::onRequest(RequestOptions options) {
    // Must stay a named local: a discarded result would be destroyed at the end of this line,
    // before queuedRequest runs.
    auto turn = co_await requestQueue_.lock();
    co_return co_await queuedRequest(std::move(options));
}

QCoro::Task<ResponseStep> QueuedInterceptor::onResponse(Response response) {
    auto turn = co_await responseQueue_.lock();
    co_return co_await queuedResponse(std::move(response));
}

QCoro::Task<ErrorStep> QueuedInterceptor::onError(HttpError error) {
    // A queuedError that awaits a request failing through this same link would block, as that
    // error queues behind this one.
    auto turn = co_await errorQueue_.lock();
    co_return co_await queuedError(std::move(error));
}

QCoro::Task<RequestStep> QueuedInterceptor::queuedRequest(RequestOptions options) {
    co_return RequestStep::next(std::move(options));
}

QCoro::Task<ResponseStep> QueuedInterceptor::queuedResponse(Response response) {
    co_return ResponseStep::next(std::move(response));
}

QCoro::Task<ErrorStep> QueuedInterceptor::queuedError(HttpError error) {
    co_return ErrorStep::next(std::move(error));
}

} // namespace korvane::http
