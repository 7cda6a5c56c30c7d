/*
 * Decodes the middle part of a token strictly, step by step, and reads the expiry from the result.
 * Malformed input gives nothing instead of an exception.
 */
#include "core/auth/jwt_utils.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringList>

namespace korvane {

std::optional<nlohmann::ordered_json> JwtUtils::decodePayload(const QString& token) {
    const QStringList parts = token.split(QLatin1Char('.'));
    // Empty parts count too, so a token ending in a dot with no signature still passes.
    if (parts.size() != 3)
        return std::nullopt;
    QString claims = parts[1];
    // Restores the padding that tokens leave out: 6 characters leave 2 and get "==", 7 leave 3 and
    // get "=". A remainder of 1 cannot encode whole bytes.
    switch (claims.size() % 4) {
    case 0:
        break;
    case 2:
        claims += QStringLiteral("==");
        break;
    case 3:
        claims += QStringLiteral("=");
        break;
    default:
        return std::nullopt;
    }
    claims.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));

    const auto decoded = QByteArray::fromBase64Encoding(
        claims.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 turns anything outside Latin-1 into "?", which the strict decoder refuses.
    if (!decoded)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(*decoded);
    if (utf8.hasError())
        return std::nullopt;
    // The false turns parse exceptions off; bad JSON comes back as a discarded value.
    auto json = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    return json;
}

std::optional<QDateTime> JwtUtils::extractExpiry(const QString& token) {
    const auto claims = decodePayload(token);
    if (!claims)
        return std::nullopt;
    const auto it = claims->find("exp");
    // A fraction such as 1.5 or a quoted number is refused.
    if (it == claims->end() || !it->is_number_integer())
        return std::nullopt;
    // Beyond the range of instants a date-time can hold, there is no expiry to speak of.
    constexpr qint64 limit = 8'640'000'000'000LL;
    qint64 seconds = 0;
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        // Compared while still unsigned, since a huge value could turn negative in the conversion
        // and pass as a past date.
        if (value > std::uint64_t(limit))
            return std::nullopt;
        seconds = qint64(value);
    } else {
        seconds = it->get<std::int64_t>();
        if (seconds < -limit || seconds > limit)
            return std::nullopt;
    }
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

} // namespace korvane
