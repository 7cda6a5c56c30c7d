/*
 * Builds the text of an HttpError ahead of time, so that what() can return a pointer into stored
 * bytes without allocating. The constructor and withCause both finish with describe(), because the
 * text depends on the kind, request, status, cause and message.
 */
#include "framework/http/http_error.h"

namespace korvane::http {

QString errorKindName(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::ConnectionTimeout:
        return QStringLiteral("connectionTimeout");
    case ErrorKind::SendTimeout:
        return QStringLiteral("sendTimeout");
    case ErrorKind::ReceiveTimeout:
        return QStringLiteral("receiveTimeout");
    case ErrorKind::BadCertificate:
        return QStringLiteral("badCertificate");
    case ErrorKind::BadResponse:
        return QStringLiteral("badResponse");
    case ErrorKind::Cancelled:
        return QStringLiteral("cancel");
    case ErrorKind::ConnectionError:
        return QStringLiteral("connectionError");
    case ErrorKind::Unknown:
        return QStringLiteral("unknown");
    }
    // Reached only by a value outside the enumeration; having no default label lets compilers warn
    // when a new kind is left out above.
    return QStringLiteral("unknown");
}

HttpError::HttpError(ErrorKind kind, RequestOptions request, std::optional<Response> response,
                     std::optional<QString> message, QString detail)
    : kind_(kind)
    , request_(std::move(request))
    , response_(std::make_shared<const std::optional<Response>>(std::move(response)))
    , message_(std::move(message))
    , detail_(std::move(detail)) {
    describe();
}

std::optional<int> HttpError::statusCode() const {
    // A stored answer whose status is 0 or less counts as having none.
    if (const auto& answer = *response_; answer && answer->statusCode > 0)
        return answer->statusCode;
    return std::nullopt;
}

HttpError HttpError::withCause(std::shared_ptr<const std::exception> cause) const {
    // Built without the answer and then pointed at the shared one, so the body isn't copied.
    HttpError copy(kind_, request_, std::nullopt, std::nullopt, detail_);
    copy.response_ = response_;
    copy.cause_ = std::move(cause);
    copy.unreached_ = unreached_;
    // The constructor wrote its text before the answer and cause were in place, so it must be
    // rebuilt.
    copy.describe();
    return copy;
}

void HttpError::describe() {
    // Method and path only: the query and headers may carry what logs must not show.
    QString text =
        QStringLiteral("HttpError(%1) %2 %3").arg(errorKindName(kind_), request_.method, request_.path);
    if (auto status = statusCode())
        text += QStringLiteral(" [%1]").arg(*status);
    if (cause_)
        text += QStringLiteral(": ") + QString::fromUtf8(cause_->what());
    else if (message_)
        text += QStringLiteral(": ") + *message_;
    // A GET of "/eleves" answered with 404 and no cause or message gives "HttpError(badResponse)
    // GET /eleves [404]".
    what_ = text.toUtf8();
}

} // namespace korvane::http
