#pragma once

#include "framework/http/headers.h"

#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace korvane::http {

// Query parameters in the order they are sent; values are plain text, encoded when sent.
using Query = std::vector<std::pair<QString, QString>>;

// Everything about one request as it travels through the interceptors and out on the wire.
struct RequestOptions {
    QString method = QStringLiteral("GET");
    QString baseUrl;
    // As the caller wrote it, relative to the base address ("/auth/login").
    QString path;
    Query query;
    Headers headers;
    std::optional<nlohmann::ordered_json> body;
    // No value: no limit for that phase.
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> sendTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    // Where the client's first link placed it among the requests that left (0: nowhere); never
    // sent. A retry of the same options takes a new place.
    std::uint64_t departure = 0;
    // Whose request it is (an account's id): a link that attaches credentials sends it under that
    // account's only. Empty: under whichever are stored.
    QString onBehalfOf;

    // The full address with its query, as sent.
    QString address() const;
    QUrl url() const;
};

// `path` resolved against `base`: a doubled "/" at the join counts as one.
QString joinUrl(const QString& base, const QString& path);

// "a=1&b=x%20y": each key and value percent-encoded.
QString encodeQuery(const Query& query);

} // namespace korvane::http
