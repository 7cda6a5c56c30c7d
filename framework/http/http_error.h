#pragma once

#include "framework/http/request_options.h"
#include "framework/http/response.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace korvane::http {

// What went wrong on the way, as the transport sees it.
enum class ErrorKind {
    ConnectionTimeout,
    SendTimeout,
    ReceiveTimeout,
    BadCertificate,
    BadResponse, // an answer with a status outside 2xx
    Cancelled,
    ConnectionError,
    Unknown,
};

// "connectionTimeout", "sendTimeout", "receiveTimeout", "badCertificate", "badResponse",
// "cancel", "connectionError", "unknown".
QString errorKindName(ErrorKind kind);

// The HTTP client's error: one exception type for every failure of a request. It keeps the
// request, the answer when there was one, and an optional cause set by an interceptor (the
// application's own exception type lives there). Copies share the answer: an error passes
// through every link of the chain, and the answer's body may be large.
class HttpError : public std::exception {
public:
    HttpError(ErrorKind kind, RequestOptions request, std::optional<Response> response = std::nullopt,
              std::optional<QString> message = std::nullopt, QString detail = {});

    ErrorKind kind() const { return kind_; }
    const RequestOptions& request() const { return request_; }
    const std::optional<Response>& response() const { return *response_; }
    // The status of the answer, when there was one.
    std::optional<int> statusCode() const;
    // The error's own message; transport errors have none.
    const std::optional<QString>& message() const { return message_; }
    // Technical detail from the network layer, for the logs only (never shown to users).
    const QString& detail() const { return detail_; }

    const std::shared_ptr<const std::exception>& cause() const { return cause_; }
    template <typename E> const E* causeAs() const { return dynamic_cast<const E*>(cause_.get()); }

    // The same error (kind, request, answer, detail, unreached) with `cause` and no message of its own.
    HttpError withCause(std::shared_ptr<const std::exception> cause) const;

    // The request is known never to have reached the service: its connection was refused or its
    // host not found, before anything of it was sent.
    bool unreached() const { return unreached_; }
    HttpError& setUnreached() {
        unreached_ = true;
        return *this;
    }

    const char* what() const noexcept override { return what_.constData(); }

private:
    void describe();

    ErrorKind kind_;
    RequestOptions request_;
    std::shared_ptr<const std::optional<Response>> response_;
    std::optional<QString> message_;
    QString detail_;
    std::shared_ptr<const std::exception> cause_;
    bool unreached_ = false;
    QByteArray what_;
};

} // namespace korvane::http
