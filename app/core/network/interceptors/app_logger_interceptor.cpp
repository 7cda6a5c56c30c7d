/*
 * Writes a log line for each request, answer and error that passes, then hands the same object on
 * to the next step. The static line builders do the formatting and the three hooks only log and
 * forward. A request's body goes through redact first and truncate last, so masking works on whole
 * keys and values and a cut can't leave part of a secret showing.
 */
#include "core/network/interceptors/app_logger_interceptor.h"

#include "core/utils/app_logger.h"

namespace korvane {

namespace {

constexpr qsizetype maxBodyLength = 500;

// Matches a part of the name in any case, so "refreshToken" and "motDePasse" are masked, and so is
// a harmless "tokenCount".
bool isSecretKey(const std::string& key) {
    const QString name = QString::fromStdString(key);
    for (const char* word : {"password", "motdepasse", "token", "secret"}) {
        if (name.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool bodyIsPrivate(const QString& path) {
    return path.contains(QLatin1String("/auth/login")) || path.contains(QLatin1String("/auth/logout"));
}

} // namespace

QString AppLoggerInterceptor::truncate(const QString& text) {
    if (text.size() <= maxBodyLength)
        return text;
    // Lengths count UTF-16 units. A text of 501 units keeps 500 plus the ellipsis; if unit 500 is
    // the first half of a pair, 499 are kept.
    qsizetype cut = maxBodyLength;
    // Never split a character in two halves.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

// Works down through objects and arrays and leaves the argument untouched. The value under a
// secret key is replaced whole, even an object or array: {"user":{"password":"x"},"ids":[1]}
// becomes {"user":{"password":"***"},"ids":[1]}.
nlohmann::ordered_json AppLoggerInterceptor::redact(const nlohmann::ordered_json& body) {
    if (body.is_object()) {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (const auto& [key, value] : body.items())
            out[key] = isSecretKey(key) ? nlohmann::ordered_json("***") : redact(value);
        return out;
    }
    if (body.is_array()) {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const auto& value : body)
            out.push_back(redact(value));
        return out;
    }
    return body;
}

QString AppLoggerInterceptor::requestLine(const http::RequestOptions& options) {
    QString line = QStringLiteral("➡️  ") + options.method + QLatin1Char(' ') + options.address();
    if (options.body && !bodyIsPrivate(options.path)) {
        // With the replace handler, invalid UTF-8 in a body is written as a replacement character;
        // the default handler would throw, and logging would then break the request.
        const std::string text =
            redact(*options.body).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        line += QStringLiteral("\n   body: ") + truncate(QString::fromStdString(text));
    }
    return line;
}

QString AppLoggerInterceptor::responseLine(const http::Response& response) {
    return QStringLiteral("⬅️  ") + QString::number(response.statusCode) + QLatin1Char(' ') +
           response.request.address();
}

QString AppLoggerInterceptor::errorLine(const http::HttpError& error) {
    const auto status = error.statusCode();
    // An error without a status shows "---" in its place.
    const QString statusText = status ? QString::number(*status) : QStringLiteral("---");
    const QString message = error.message().value_or(http::errorKindName(error.kind()));
    return QStringLiteral("❌ ") + statusText + QLatin1Char(' ') + error.request().method + QLatin1Char(' ') +
           error.request().address() + QStringLiteral(" — ") + message;
}

QCoro::Task<http::RequestStep> AppLoggerInterceptor::onRequest(http::RequestOptions options) {
    // The line is built before the options are moved into the step.
    appLogger().d(requestLine(options));
    co_return http::RequestStep::next(std::move(options));
}

QCoro::Task<http::ResponseStep> AppLoggerInterceptor::onResponse(http::Response response) {
    appLogger().d(responseLine(response));
    co_return http::ResponseStep::next(std::move(response));
}

QCoro::Task<http::ErrorStep> AppLoggerInterceptor::onError(http::HttpError error) {
    appLogger().w(errorLine(error), error.detail());
    co_return http::ErrorStep::next(std::move(error));
}

} // namespace korvane
