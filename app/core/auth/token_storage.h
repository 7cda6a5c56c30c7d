#pragma once

#include "core/auth/secure_storage.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace korvane {

// The session's tokens in the secure storage. It keeps nothing itself: every read asks the
// storage. Secure-storage errors reach the caller.
class TokenStorage {
public:
    static inline const QString accessTokenKey = QStringLiteral("korvane.access_token");
    static inline const QString refreshTokenKey = QStringLiteral("korvane.refresh_token");
    static inline const QString expiresAtKey = QStringLiteral("korvane.expires_at");

    explicit TokenStorage(std::shared_ptr<SecureStorage> storage);

    // Writes the access token, the refresh token, then the expiry, one after the other.
    QCoro::Task<> save(QString accessToken, QDateTime expiresAt, QString refreshToken);
    QCoro::Task<std::optional<QString>> readAccessToken();
    QCoro::Task<std::optional<QString>> readRefreshToken();
    // Nothing when absent or unreadable.
    QCoro::Task<std::optional<QDateTime>> readExpiresAt();
    // True without a readable expiry, or when it is less than 30 seconds away.
    QCoro::Task<bool> isAccessExpired();
    // Deletes the access token, the refresh token, then the expiry.
    QCoro::Task<> clear();
    // The tokens saved now are lost when the program ends (SecureStorage::keptForThisRunOnly).
    bool keptForThisRunOnly() const { return storage_->keptForThisRunOnly(); }
    // The storage refused a read in this run: a saved session was not read
    // (SecureStorage::refusedARead).
    bool refusedARead() const { return storage_->refusedARead(); }

    static std::optional<nlohmann::ordered_json> decodePayload(const QString& token);
    // A UTC instant as "yyyy-MM-ddTHH:mm:ss.zzzZ"; any other as local time with no zone.
    static QString expiryText(const QDateTime& expiresAt);

private:
    std::shared_ptr<SecureStorage> storage_;
};

} // namespace korvane
