#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace korvane::demo {

using Json = nlohmann::ordered_json;

// One request as the routes see it.
struct DemoRequest {
    QString method;       // upper case; a POST with "X-HTTP-Method-Override" takes that method
    QString path;         // as sent, percent-encoding included
    QStringList segments; // the path's segments, decoded
    QUrlQuery query;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The header's value, the name compared without regard to case.
    std::optional<QByteArray> header(const QByteArray& name) const;
    // The decoded value of a query parameter, or nothing when it is absent.
    std::optional<QString> queryValue(const QString& name) const;
    // The body as JSON: null when there is none, nothing when it is not JSON.
    std::optional<Json> json() const;
};

// One answer; a null body sends none.
struct DemoReply {
    int status = 200;
    Json body;

    static DemoReply ok(Json body) { return {200, std::move(body)}; }
    // The web service's error body: "code", "message" and, when given, "details".
    static DemoReply error(int status, const char* code, const QString& message, Json details = nullptr);
    static DemoReply validation(const QString& message, Json details = nullptr) {
        return error(400, "VALIDATION_ERROR", message, std::move(details));
    }
    static DemoReply unauthorized(const QString& message) { return error(401, "UNAUTHORIZED", message); }
    static DemoReply forbidden(const QString& message) { return error(403, "FORBIDDEN", message); }
    static DemoReply notFound(const QString& message) { return error(404, "NOT_FOUND", message); }
};

// Small readers of JSON objects: the text under `key`, or nothing when it is absent or no text.
std::optional<QString> textOf(const Json& object, const char* key);
Json textOrNull(const std::optional<QString>& value);
std::string utf8(const QString& text);

} // namespace korvane::demo
