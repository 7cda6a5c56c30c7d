#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

namespace korvane::test {

// A signed-looking token whose claims are `claims`; the signature is never checked.
//   makeJwt({{"sub", "u1"}, {"exp", clock.nowUtc().toSecsSinceEpoch() + 3600}})
inline QString makeJwt(const nlohmann::ordered_json& claims) {
    const auto part = [](const QByteArray& raw) {
        return QString::fromLatin1(
            raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return part(R"({"alg":"HS256","typ":"JWT"})") + QLatin1Char('.') +
           part(QByteArray::fromStdString(claims.dump())) + QStringLiteral(".c2lnbmF0dXJl");
}

} // namespace korvane::test
