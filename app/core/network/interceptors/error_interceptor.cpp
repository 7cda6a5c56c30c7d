/*
 * Gives each failed request an AppException as its cause, so that callers can tell failures apart
 * by type and show a text. onError passes the error to mapToException, which chooses by error
 * kind; a bad response goes on to mapHttpError, which reads the answer's body and status. An error
 * already carrying a SessionEndedException skips this mapping.
 */
#include "core/network/interceptors/error_interceptor.h"

#include "framework/json/json_reading.h"

namespace korvane {

namespace {

// A string is taken as it is, since dump would put it in quotes. Null gives an empty text, and
// other values their JSON form, so the list ["court"] keeps its brackets.
QString textForm(const nlohmann::ordered_json& value) {
    if (value.is_null())
        return QString();
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(
        value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

} // namespace

// "error" is read only when "message" yields no text.
std::optional<QString> ErrorInterceptor::extractMessage(const nlohmann::ordered_json& body) {
    if (auto message = json::lenientText(body, "message"))
        return message;
    return json::lenientText(body, "error");
}

std::optional<QString> ErrorInterceptor::extractCode(const nlohmann::ordered_json& body) {
    return json::lenientText(body, "code");
}

// The first of the three keys that holds an object wins, even an empty one, which gives an empty
// list rather than nothing. With {"details":"x","errors":{"nom":null}}, "details" is passed over
// as no object and the result is one entry, "nom" with an empty text.
std::optional<FieldErrors> ErrorInterceptor::extractFieldErrors(const nlohmann::ordered_json& body) {
    if (!body.is_object())
        return std::nullopt;
    for (const char* key : {"details", "errors", "fieldErrors"}) {
        const auto it = body.find(key);
        if (it == body.end() || !it->is_object())
            continue;
        FieldErrors errors;
        for (const auto& [field, value] : it->items())
            errors.emplace_back(QString::fromStdString(field), textForm(value));
        return errors;
    }
    return std::nullopt;
}

std::shared_ptr<const AppException>
ErrorInterceptor::mapHttpError(const std::optional<http::Response>& response) {
    // A missing answer or a status of 0 or less counts as 500, so without a known code it ends as
    // a ServerException.
    const int status = response && response->statusCode > 0 ? response->statusCode : 500;
    static const nlohmann::ordered_json none;
    const nlohmann::ordered_json& body = response ? response->data : none;
    const QString message = extractMessage(body).value_or(QStringLiteral("Erreur serveur"));
    const QString code = extractCode(body).value_or(QString());

    // The body's code is tried before the status: a 400 whose code is "NOT_FOUND" becomes a
    // NotFoundException. A code not listed here, or none, falls through to the status below.
    if (code == QLatin1String("VALIDATION_ERROR") || code == QLatin1String("PRISMA_VALIDATION"))
        return std::make_shared<const ValidationException>(message, extractFieldErrors(body));
    if (code == QLatin1String("UNAUTHORIZED"))
        return std::make_shared<const UnauthorizedException>(message);
    if (code == QLatin1String("FORBIDDEN"))
        return std::make_shared<const ForbiddenException>(message);
    if (code == QLatin1String("NOT_FOUND"))
        return std::make_shared<const NotFoundException>(message);
    // The real status goes along, so a "CONFLICT" sent with 409 keeps 409.
    if (code == QLatin1String("CONFLICT") || code == QLatin1String("INTERNAL_SERVER_ERROR"))
        return std::make_shared<const ServerException>(message, status);
    if (code == QLatin1String("RATE_LIMIT_EXCEEDED"))
        return std::make_shared<const NetworkException>(message);

    // Without a known code, 422 gives a ValidationException with its field errors, while 409 or
    // 503 takes the default and keeps its number in the ServerException.
    switch (status) {
    case 400:
    case 422:
        return std::make_shared<const ValidationException>(message, extractFieldErrors(body));
    case 401:
        return std::make_shared<const UnauthorizedException>(message);
    case 403:
        return std::make_shared<const ForbiddenException>(message);
    case 404:
        return std::make_shared<const NotFoundException>(message);
    case 429:
        return std::make_shared<const NetworkException>(message);
    default:
        return std::make_shared<const ServerException>(message, status);
    }
}

std::shared_ptr<const AppException> ErrorInterceptor::mapToException(const http::HttpError& error) {
    using http::ErrorKind;
    // Only a bad response has its body read; the other named kinds get a fixed text in place of
    // the error's own message. Unknown leaves the switch and uses that message when there is one.
    switch (error.kind()) {
    case ErrorKind::ConnectionTimeout:
    case ErrorKind::SendTimeout:
    case ErrorKind::ReceiveTimeout:
        return std::make_shared<const NetworkException>(
            QStringLiteral("Le serveur met trop de temps à répondre."));
    case ErrorKind::BadCertificate:
        return std::make_shared<const NetworkException>(QStringLiteral("Certificat SSL invalide."));
    case ErrorKind::BadResponse:
        return mapHttpError(error.response());
    case ErrorKind::Cancelled:
        return std::make_shared<const NetworkException>(QStringLiteral("Requête annulée."));
    case ErrorKind::ConnectionError:
        return std::make_shared<const NetworkException>(QStringLiteral("Impossible de joindre le serveur."));
    case ErrorKind::Unknown:
        break;
    }
    return std::make_shared<const NetworkException>(
        error.message().value_or(QStringLiteral("Erreur réseau inconnue.")));
}

QCoro::Task<http::ErrorStep> ErrorInterceptor::onError(http::HttpError error) {
    // The session's end, as the auth link told it, keeps its words over the answer's.
    if (error.causeAs<SessionEndedException>())
        co_return http::ErrorStep::reject(std::move(error));
    // The mapped exception is made first, while the error is still whole, then attached as its
    // cause.
    auto cause = mapToException(error);
    co_return http::ErrorStep::reject(error.withCause(std::move(cause)));
}

} // namespace korvane
