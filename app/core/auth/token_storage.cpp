/*
 * Keeps a session as three separate text entries and judges from the stored expiry whether the
 * access token still serves. Entries are written and deleted one by one, so a storage error part
 * way leaves the earlier steps done.
 */
#include "core/auth/token_storage.h"

#include "core/auth/jwt_utils.h"
#include "framework/async/clock.h"

namespace korvane {

TokenStorage::TokenStorage(std::shared_ptr<SecureStorage> storage)
    : storage_(std::move(storage)) {}

QString TokenStorage::expiryText(const QDateTime& expiresAt) {
    if (expiresAt.timeSpec() == Qt::UTC)
        return expiresAt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
    return expiresAt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QCoro::Task<> TokenStorage::save(QString accessToken, QDateTime expiresAt, QString refreshToken) {
    // This copy keeps the storage alive across the awaits, even if this object is destroyed
    // meanwhile.
    auto storage = storage_;
    co_await storage->write(accessTokenKey, accessToken);
    co_await storage->write(refreshTokenKey, refreshToken);
    co_await storage->write(expiresAtKey, expiryText(expiresAt));
}

QCoro::Task<std::optional<QString>> TokenStorage::readAccessToken() {
    auto storage = storage_;
    co_return co_await storage->read(accessTokenKey);
}

QCoro::Task<std::optional<QString>> TokenStorage::readRefreshToken() {
    auto storage = storage_;
    co_return co_await storage->read(refreshTokenKey);
}

QCoro::Task<std::optional<QDateTime>> TokenStorage::readExpiresAt() {
    auto storage = storage_;
    const auto text = co_await storage->read(expiresAtKey);
    if (!text)
        co_return std::nullopt;
    // A trailing Z parses as UTC and a text without a zone as local time, matching the two forms
    // expiryText writes.
    const QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        co_return std::nullopt;
    co_return parsed;
}

QCoro::Task<bool> TokenStorage::isAccessExpired() {
    const auto expiresAt = co_await readExpiresAt();
    if (!expiresAt)
        co_return true;
    // For an expiry at 12:00:00, 11:59:30 still counts as valid and any later time as expired.
    co_return async::clock().nowUtc().addSecs(30) > *expiresAt;
}

QCoro::Task<> TokenStorage::clear() {
    auto storage = storage_;
    co_await storage->remove(accessTokenKey);
    co_await storage->remove(refreshTokenKey);
    co_await storage->remove(expiresAtKey);
}

std::optional<nlohmann::ordered_json> TokenStorage::decodePayload(const QString& token) {
    // Whatever the decoding throws becomes an empty result, so callers need no handler.
    try {
        return JwtUtils::decodePayload(token);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace korvane
