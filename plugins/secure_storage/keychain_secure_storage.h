#pragma once

#include "plugins/api/secure_storage.h"

#include <QHash>

#include <functional>

namespace korvane::plugins {

// SecureStorage over the system keychain (qtkeychain, never its plaintext fallback). When the
// system has no keychain at all, values live in memory for the run, with one warning; nothing
// is ever written to a file.
class KeychainSecureStorage final : public services::SecureStorage {
public:
    using Probe = std::function<bool()>;

    // `keychainAvailable` is asked once, at the first use; by default it looks for a keychain
    // service on the session bus.
    explicit KeychainSecureStorage(QString serviceName = QStringLiteral("korvane"),
                                   Probe keychainAvailable = &sessionKeychainAvailable);

    static bool sessionKeychainAvailable();

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    bool inMemory() const { return inMemory_; }

private:
    bool useMemory();
    void fallBackToMemory(const QString& reason);

    QString serviceName_;
    Probe keychainAvailable_;
    bool probed_ = false;
    bool inMemory_ = false;
    QHash<QString, QString> memory_;
};

} // namespace korvane::plugins
