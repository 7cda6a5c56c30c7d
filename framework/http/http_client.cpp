/*
 * Takes a request through a chain of interceptors and the transport, and gives back an answer or
 * throws. The verb methods lead to request, which has prepare combine the client's settings with
 * the call's parts and passes the result to fetch. There the request steps run first, then the
 * transport, then either the answer steps or, after a failure or a status outside 2xx, the error
 * steps. Each phase walks the chain from its first link, and a link can end the walk early with an
 * answer or an error.
 */
#include "framework/http/http_client.h"

#include "framework/log/logger.h"

namespace korvane::http {

namespace {

using Chain = std::vector<std::shared_ptr<Interceptor>>;

bool isSuccess(int status) {
    return status >= 200 && status < 300;
}

// Wraps a link's foreign exception so that the error phase can treat it like any other failure; it
// carries no answer, and the exception's text becomes the message.
HttpError unexpected(const RequestOptions& options, const char* what) {
    return HttpError(ErrorKind::Unknown, options, std::nullopt, std::nullopt, QString::fromUtf8(what));
}

// Runs the error phase; gives the answer an interceptor resolved with, or throws.
QCoro::Task<Response> errorPhase(const Chain& chain, HttpError error) {
    for (const auto& interceptor : chain) {
        std::optional<ErrorStep> step;
        try {
            // A copy shares the answer, so keeping one for a broken link costs no body copy.
            step = co_await interceptor->onError(error);
        } catch (const HttpError&) {
            // An HttpError thrown by a link has the effect of Reject: it leaves the phase at once
            // and later links don't see it.
            throw;
        } catch (const std::exception& e) {
            // A broken link must not swallow the failure: the next one gets it unchanged.
            log::logger().e(QStringLiteral("Intercepteur en échec"), QString::fromUtf8(e.what()));
            continue;
        }
        switch (step->decision) {
        case Decision::Next:
            // The next link gets this error in place of the one that came in.
            error = std::move(*step->error);
            break;
        case Decision::Resolve:
            co_return std::move(*step->response);
        case Decision::Reject:
            throw std::move(*step->error);
        }
    }
    // No link resolved the failure, so the error as last replaced goes to the caller; with an
    // empty chain it is the original one.
    throw error;
}

// The answer is handed on, never copied: its body may be large.
QCoro::Task<Response> responsePhase(const Chain& chain, const RequestOptions& sent, Response response) {
    for (const auto& interceptor : chain) {
        std::optional<ResponseStep> step;
        // Holds the failure until the try block is over, because co_await is not allowed inside a
        // catch handler.
        std::optional<HttpError> broken;
        try {
            step = co_await interceptor->onResponse(std::move(response));
        } catch (const HttpError&) {
            throw;
        } catch (const std::exception& e) {
            broken = unexpected(sent, e.what());
        }
        // The error phase starts at the first link again, so links that already passed the answer
        // on see this error too.
        if (broken)
            co_return co_await errorPhase(chain, std::move(*broken));
        switch (step->decision) {
        case Decision::Next:
            // The answer was moved into the link, so the one it hands back must be put in place
            // before the next link runs.
            response = std::move(*step->response);
            break;
        case Decision::Resolve:
            co_return std::move(*step->response);
        case Decision::Reject:
            // A rejection goes straight to the caller without passing through the error phase.
            throw std::move(*step->error);
        }
    }
    co_return response;
}

} // namespace

HttpClient::HttpClient(ClientOptions options, QNetworkAccessManager* network)
    : options_(std::move(options))
    , transport_(std::make_shared<const Transport>(network)) {}

// Affects only requests whose fetch begins afterwards; one already under way walks its own copy of
// the chain.
void HttpClient::addInterceptor(std::shared_ptr<Interceptor> interceptor) {
    interceptors_.push_back(std::move(interceptor));
}

RequestOptions HttpClient::prepare(QString method, QString path, RequestParams params) const {
    RequestOptions o;
    o.method = method.toUpper();
    o.baseUrl = options_.baseUrl;
    o.path = std::move(path);
    o.query = std::move(params.query);
    o.headers = options_.headers;
    // Merged after the client's headers so that the call's win: a client's "Accept" takes the
    // value of the call's "accept".
    o.headers.merge(params.headers);
    o.body = std::move(params.body);
    o.onBehalfOf = std::move(params.onBehalfOf);
    o.connectTimeout = options_.connectTimeout;
    o.sendTimeout = options_.sendTimeout;
    o.receiveTimeout = options_.receiveTimeout;
    return o;
}

QCoro::Task<Response> HttpClient::request(QString method, QString path, RequestParams params) {
    return fetch(prepare(std::move(method), std::move(path), std::move(params)));
}

QCoro::Task<Response> HttpClient::get(QString path, RequestParams params) {
    return request(QStringLiteral("GET"), std::move(path), std::move(params));
}

QCoro::Task<Response> HttpClient::del(QString path, RequestParams params) {
    return request(QStringLiteral("DELETE"), std::move(path), std::move(params));
}

namespace {
RequestParams withBody(nlohmann::ordered_json body, RequestParams params) {
    // A JSON null leaves params.body as it came; any other value replaces it.
    if (!body.is_null())
        params.body = std::move(body);
    return params;
}
} // namespace

QCoro::Task<Response> HttpClient::post(QString path, nlohmann::ordered_json body, RequestParams params) {
    return request(QStringLiteral("POST"), std::move(path), withBody(std::move(body), std::move(params)));
}

QCoro::Task<Response> HttpClient::put(QString path, nlohmann::ordered_json body, RequestParams params) {
    return request(QStringLiteral("PUT"), std::move(path), withBody(std::move(body), std::move(params)));
}

QCoro::Task<Response> HttpClient::patch(QString path, nlohmann::ordered_json body, RequestParams params) {
    return request(QStringLiteral("PATCH"), std::move(path), withBody(std::move(body), std::move(params)));
}

QCoro::Task<Response> HttpClient::fetch(RequestOptions options) {
    // Taken before the first suspension: the request must not need the client afterwards.
    const Chain chain = interceptors_;
    const std::shared_ptr<const Transport> transport = transport_;

    for (const auto& interceptor : chain) {
        std::optional<RequestStep> step;
        std::optional<HttpError> broken;
        try {
            // Passes a copy, since the options are still needed to describe the failure if the
            // link throws.
            step = co_await interceptor->onRequest(options);
        } catch (const HttpError&) {
            throw;
        } catch (const std::exception& e) {
            broken = unexpected(options, e.what());
        }
        if (broken)
            co_return co_await errorPhase(chain, std::move(*broken));
        switch (step->decision) {
        case Decision::Next:
            options = std::move(*step->options);
            break;
        case Decision::Resolve:
            // Ends the request before anything is sent, and the answer steps don't run on this
            // answer.
            co_return std::move(*step->response);
        case Decision::Reject:
            throw std::move(*step->error);
        }
    }

    std::optional<Response> answer;
    std::optional<HttpError> failure;
    try {
        answer = co_await transport->send(options);
    } catch (const HttpError& e) {
        failure = e;
    }
    if (answer && !isSuccess(answer->statusCode)) {
        // A 404, for example, moves into a BadResponse error here; clearing the answer afterwards
        // leaves just one of the two set for the branches below.
        failure = HttpError(ErrorKind::BadResponse, options, std::move(*answer));
        answer.reset();
    }
    if (failure)
        co_return co_await errorPhase(chain, std::move(*failure));
    // The phase takes the chain and options by reference; awaiting it here keeps both alive in
    // this coroutine's frame until it ends.
    co_return co_await responsePhase(chain, options, std::move(*answer));
}

} // namespace korvane::http
