/*
 * Reads a request's headers, query and body, builds error replies and converts texts between
 * QString and JSON. Absent or unreadable input comes back as an empty optional, which leaves the
 * choice of reply to the route handlers.
 */
#include "demo-service/demo_http.h"

namespace korvane::demo {

std::optional<QByteArray> DemoRequest::header(const QByteArray& name) const {
    // The first match wins when a header is sent twice.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

std::optional<QString> DemoRequest::queryValue(const QString& name) const {
    if (!query.hasQueryItem(name))
        return std::nullopt;
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

std::optional<Json> DemoRequest::json() const {
    if (body.trimmed().isEmpty())
        return Json(nullptr);
    // The last argument turns exceptions off: malformed text gives a discarded value, tested just
    // below.
    auto parsed = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

DemoReply DemoReply::error(int status, const char* code, const QString& message, Json details) {
    Json body = {{"code", code}, {"message", utf8(message)}};
    if (!details.is_null())
        body["details"] = std::move(details);
    return {status, std::move(body)};
}

std::optional<QString> textOf(const Json& object, const char* key) {
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    // A number does not count as text: 12 gives nothing, not "12".
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

Json textOrNull(const std::optional<QString>& value) {
    return value ? Json(utf8(*value)) : Json(nullptr);
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

} // namespace korvane::demo
