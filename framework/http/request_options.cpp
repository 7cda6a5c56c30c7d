/*
 * Assembles a request's address by joining base and path, then appending the encoded query if
 * there is one.
 */
#include "framework/http/request_options.h"

namespace korvane::http {

QString joinUrl(const QString& base, const QString& path) {
    if (base.isEmpty())
        return path;
    if (path.isEmpty())
        return base;
    const bool baseSlash = base.endsWith(QLatin1Char('/'));
    const bool pathSlash = path.startsWith(QLatin1Char('/'));
    // Drops one of the two slashes: "/api/" and "/eleves" give "/api/eleves".
    if (baseSlash && pathSlash)
        return base + path.mid(1);
    if (!baseSlash && !pathSlash)
        return base + QLatin1Char('/') + path;
    return base + path;
}

QString encodeQuery(const Query& query) {
    QString out;
    for (const auto& [key, value] : query) {
        if (!out.isEmpty())
            out += QLatin1Char('&');
        // Encoding key and value separately keeps an "&" or "=" inside them from being read as a
        // separator.
        out += QString::fromLatin1(QUrl::toPercentEncoding(key));
        out += QLatin1Char('=');
        out += QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    return out;
}

QString RequestOptions::address() const {
    QString text = joinUrl(baseUrl, path);
    if (!query.empty())
        text += QLatin1Char('?') + encodeQuery(query);
    return text;
}

QUrl RequestOptions::url() const {
    // Strict mode makes malformed text an invalid QUrl instead of having Qt repair it.
    return QUrl(address(), QUrl::StrictMode);
}

} // namespace korvane::http
