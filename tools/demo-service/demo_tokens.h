#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <optional>

namespace korvane::demo {

// The service's tokens: access tokens are JSON Web Tokens signed with HMAC-SHA256 under a key
// drawn for each run; refresh tokens are random texts that the service remembers (by their
// hash), each good for one refresh.
class DemoTokens {
public:
    enum class Check { Valid, Invalid, Expired };
    struct Verified {
        Check check = Check::Invalid;
        QString subject;
    };

    // An empty key draws a random one.
    DemoTokens(QByteArray key, std::chrono::seconds accessTtl, std::chrono::seconds refreshTtl);

    std::chrono::seconds accessTtl() const { return accessTtl_; }

    // A token whose claims are `claims` plus "iat", "exp" and "jti".
    QString issueAccess(nlohmann::ordered_json claims, const QDateTime& now) const;
    Verified verifyAccess(const QString& token, const QDateTime& now) const;

    QString issueRefresh(const QString& userId, const QDateTime& now);
    // The user of a live refresh token, which is then spent; nothing for any other token.
    std::optional<QString> consumeRefresh(const QString& token, const QDateTime& now);
    // Forgets a refresh token of `userId`; another user's token is left alone.
    void revokeRefresh(const QString& token, const QString& userId);

private:
    struct Session {
        QString userId;
        QDateTime expiresAt;
    };

    QByteArray sign(const QByteArray& signingInput) const;

    QByteArray key_;
    std::chrono::seconds accessTtl_;
    std::chrono::seconds refreshTtl_;
    std::map<QByteArray, Session> sessions_; // by SHA-256 of the refresh token
};

} // namespace korvane::demo
