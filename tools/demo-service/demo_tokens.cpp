/*
 * Issues and checks the two tokens of a session. An access token carries everything in itself,
 * header, claims and an HMAC over both, so checking it takes only the key and nothing is stored. A
 * refresh token is an opaque random text kept as a hashed entry in sessions_, which issuing adds
 * and consuming or revoking removes. The caller passes the current time to each operation that
 * sets or tests an expiry, so the clock is theirs.
 */
#include "demo-service/demo_tokens.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

namespace korvane::demo {

namespace {

constexpr auto base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray randomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

// Compares in a time that does not depend on where the texts differ.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    // Only the length can show through this early return, and an HMAC-SHA256 is 32 bytes long.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::optional<QByteArray> fromBase64Url(const QString& part) {
    QByteArray text = part.toLatin1();
    // Four characters carry three bytes; a single one left over holds 6 bits, less than a byte, so
    // no encoding has that length.
    if (text.size() % 4 == 1)
        return std::nullopt;
    // Issued parts drop their padding; a 43-character signature gets one '=' back to make 44.
    while (text.size() % 4 != 0)
        text += '=';
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding |
                                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

QByteArray hashOf(const QString& token) {
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
}

} // namespace

DemoTokens::DemoTokens(QByteArray key, std::chrono::seconds accessTtl, std::chrono::seconds refreshTtl)
    : key_(key.isEmpty() ? randomBytes(32) : std::move(key))
    , accessTtl_(accessTtl)
    , refreshTtl_(refreshTtl) {}

QByteArray DemoTokens::sign(const QByteArray& signingInput) const {
    return QMessageAuthenticationCode::hash(signingInput, key_, QCryptographicHash::Sha256);
}

QString DemoTokens::issueAccess(nlohmann::ordered_json claims, const QDateTime& now) const {
    const qint64 issued = now.toSecsSinceEpoch();
    // Set after the caller's claims, these three replace any of the same name.
    claims["iat"] = issued;
    claims["exp"] = issued + accessTtl_.count();
    claims["jti"] = randomBytes(9).toBase64(base64Url).toStdString();
    const QByteArray header = QByteArray(R"({"alg":"HS256","typ":"JWT"})").toBase64(base64Url);
    const QByteArray payload = QByteArray::fromStdString(claims.dump()).toBase64(base64Url);
    const QByteArray input = header + '.' + payload;
    return QString::fromLatin1(input + '.' + sign(input).toBase64(base64Url));
}

DemoTokens::Verified DemoTokens::verifyAccess(const QString& token, const QDateTime& now) const {
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return {};
    // The signature is checked over the text as received, before any claim is parsed; the
    // algorithm is fixed here, not read from the header.
    const QByteArray input = parts[0].toLatin1() + '.' + parts[1].toLatin1();
    const auto signature = fromBase64Url(parts[2]);
    if (!signature || !sameBytes(*signature, sign(input)))
        return {};
    const auto payload = fromBase64Url(parts[1]);
    if (!payload)
        return {};
    // With exceptions off, bad JSON gives a discarded value, which the is_object test below
    // refuses.
    const auto claims =
        nlohmann::ordered_json::parse(payload->constBegin(), payload->constEnd(), nullptr, false);
    if (!claims.is_object() || !claims.contains("sub") || !claims["sub"].is_string() ||
        !claims.contains("exp") || !claims["exp"].is_number_integer())
        return {};
    const QString subject = QString::fromStdString(claims["sub"].get<std::string>());
    // The end is exclusive: issued at 1000 for 900 seconds, a token is valid at 1899 and expired
    // at 1900.
    if (claims["exp"].get<qint64>() <= now.toSecsSinceEpoch())
        return {Check::Expired, subject};
    return {Check::Valid, subject};
}

QString DemoTokens::issueRefresh(const QString& userId, const QDateTime& now) {
    const QString token = QString::fromLatin1(randomBytes(32).toBase64(base64Url));
    sessions_[hashOf(token)] = {userId, now.addSecs(refreshTtl_.count())};
    return token;
}

std::optional<QString> DemoTokens::consumeRefresh(const QString& token, const QDateTime& now) {
    const auto it = sessions_.find(hashOf(token));
    if (it == sessions_.end())
        return std::nullopt;
    // Copied because erasing destroys the entry. The erasure comes before the expiry test, so a
    // late token is removed too.
    const Session session = it->second;
    sessions_.erase(it);
    if (session.expiresAt <= now)
        return std::nullopt;
    return session.userId;
}

void DemoTokens::revokeRefresh(const QString& token, const QString& userId) {
    const auto it = sessions_.find(hashOf(token));
    if (it != sessions_.end() && it->second.userId == userId)
        sessions_.erase(it);
}

} // namespace korvane::demo
