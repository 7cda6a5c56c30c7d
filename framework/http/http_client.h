#pragma once

#include "framework/http/headers.h"
#include "framework/http/http_error.h"
#include "framework/http/interceptor.h"
#include "framework/http/request_options.h"
#include "framework/http/response.h"
#include "framework/http/transport.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace korvane::http {

// What every request of a client starts from.
// (Every member has an initialiser so that designated initialisers may leave any out.)
struct ClientOptions {
    QString baseUrl{};
    std::optional<std::chrono::milliseconds> connectTimeout{};
    std::optional<std::chrono::milliseconds> sendTimeout{};
    std::optional<std::chrono::milliseconds> receiveTimeout{};
    // Sent with every request unless the request sets the same name.
    Headers headers{};
};

// The optional parts of one call.
struct RequestParams {
    Query query{};
    Headers headers{};
    std::optional<nlohmann::ordered_json> body{};
    QString onBehalfOf{}; // see RequestOptions::onBehalfOf
};

// A client with a base address, time-outs, default headers and a chain of interceptors.
// Every call gives the answer of a 2xx status or throws HttpError.
//
//   auto answer = co_await client.get("/eleves", {.query = {{"classeId", id}}});
//   co_await client.patch("/eleves/" + pathSegment(id), {{"nom", nom}});
class HttpClient {
public:
    explicit HttpClient(ClientOptions options, QNetworkAccessManager* network = nullptr);

    const ClientOptions& options() const { return options_; }
    void addInterceptor(std::shared_ptr<Interceptor> interceptor);
    const std::vector<std::shared_ptr<Interceptor>>& interceptors() const { return interceptors_; }

    QCoro::Task<Response> get(QString path, RequestParams params = {});
    // A null `body` sends none.
    QCoro::Task<Response> post(QString path, nlohmann::ordered_json body = nullptr,
                               RequestParams params = {});
    QCoro::Task<Response> put(QString path, nlohmann::ordered_json body = nullptr, RequestParams params = {});
    QCoro::Task<Response> patch(QString path, nlohmann::ordered_json body = nullptr,
                                RequestParams params = {});
    QCoro::Task<Response> del(QString path, RequestParams params = {});
    QCoro::Task<Response> request(QString method, QString path, RequestParams params = {});

    // The options a call would start from: the client's settings with the call's parts.
    RequestOptions prepare(QString method, QString path, RequestParams params) const;

    // Sends prepared options through the chain as they are (a retry keeps what the first
    // pass gave the request).
    QCoro::Task<Response> fetch(RequestOptions options);

private:
    ClientOptions options_;
    std::shared_ptr<const Transport> transport_;
    std::vector<std::shared_ptr<Interceptor>> interceptors_;
};

} // namespace korvane::http
