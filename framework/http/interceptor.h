#pragma once

#include "framework/async/async_mutex.h"
#include "framework/http/http_error.h"
#include "framework/http/request_options.h"
#include "framework/http/response.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace korvane::http {

// What a step of the chain decided. `next` hands the value to the following interceptor;
// `resolve` ends the request with an answer (later interceptors see nothing); `reject` ends
// it with an error (later interceptors see nothing either).
enum class Decision { Next, Resolve, Reject };

struct RequestStep {
    Decision decision = Decision::Next;
    std::optional<RequestOptions> options;
    std::optional<Response> response;
    std::optional<HttpError> error;

    static RequestStep next(RequestOptions o) { return {Decision::Next, std::move(o), {}, {}}; }
    static RequestStep resolve(Response r) { return {Decision::Resolve, {}, std::move(r), {}}; }
    static RequestStep reject(HttpError e) { return {Decision::Reject, {}, {}, std::move(e)}; }
};

struct ResponseStep {
    Decision decision = Decision::Next;
    std::optional<Response> response;
    std::optional<HttpError> error;

    static ResponseStep next(Response r) { return {Decision::Next, std::move(r), {}}; }
    static ResponseStep resolve(Response r) { return {Decision::Resolve, std::move(r), {}}; }
    static ResponseStep reject(HttpError e) { return {Decision::Reject, {}, std::move(e)}; }
};

struct ErrorStep {
    Decision decision = Decision::Next;
    std::optional<Response> response;
    std::optional<HttpError> error;

    static ErrorStep next(HttpError e) { return {Decision::Next, {}, std::move(e)}; }
    static ErrorStep resolve(Response r) { return {Decision::Resolve, std::move(r), {}}; }
    static ErrorStep reject(HttpError e) { return {Decision::Reject, {}, std::move(e)}; }
};

// One link of a client's chain. Before sending, every interceptor's onRequest runs in list
// order; for a 2xx answer every onResponse; for any failure every onError. The defaults pass
// everything on unchanged.
class Interceptor {
public:
    virtual ~Interceptor() = default;
    virtual QCoro::Task<RequestStep> onRequest(RequestOptions options);
    virtual QCoro::Task<ResponseStep> onResponse(Response response);
    virtual QCoro::Task<ErrorStep> onError(HttpError error);
};

// An interceptor whose calls are serialised per phase: within each of the request, answer and
// error queues a call starts only once the previous one has decided. Subclasses implement the
// queued* functions.
class QueuedInterceptor : public Interceptor {
public:
    QCoro::Task<RequestStep> onRequest(RequestOptions options) final;
    QCoro::Task<ResponseStep> onResponse(Response response) final;
    QCoro::Task<ErrorStep> onError(HttpError error) final;

protected:
    virtual QCoro::Task<RequestStep> queuedRequest(RequestOptions options);
    // Requests waiting for their turn behind the one whose queuedRequest runs now.
    std::size_t requestsWaiting() const { return requestQueue_.waiting(); }
    virtual QCoro::Task<ResponseStep> queuedResponse(Response response);
    virtual QCoro::Task<ErrorStep> queuedError(HttpError error);

private:
    async::AsyncMutex requestQueue_;
    async::AsyncMutex responseQueue_;
    async::AsyncMutex errorQueue_;
};

} // namespace korvane::http
