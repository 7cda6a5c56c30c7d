#pragma once

#include "framework/http/interceptor.h"

#include <nlohmann/json.hpp>

namespace korvane {

// Logs each request (debug), answer (debug) and error (warning) through the application
// logger, and lets everything through unchanged. Headers are never logged; the bodies of
// sign-in and sign-out are left out, and secret-looking fields of other bodies are masked.
class AppLoggerInterceptor : public http::Interceptor {
public:
    QCoro::Task<http::RequestStep> onRequest(http::RequestOptions options) override;
    QCoro::Task<http::ResponseStep> onResponse(http::Response response) override;
    QCoro::Task<http::ErrorStep> onError(http::HttpError error) override;

    static QString requestLine(const http::RequestOptions& options);
    static QString responseLine(const http::Response& response);
    static QString errorLine(const http::HttpError& error);

    // The first 500 characters and "…" when longer.
    static QString truncate(const QString& text);
    // A copy where the value of every key naming a password, token or secret is "***".
    static nlohmann::ordered_json redact(const nlohmann::ordered_json& body);
};

} // namespace korvane
