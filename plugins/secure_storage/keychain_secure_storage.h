#pragma once

#include "plugins/api/secure_storage.h"

#include <QHash>

namespace korvane::plugins {

// SecureStorage over the system keychain (qtkeychain, never its plaintext fallback). When the
// system has no keychain at all, values live in memory for the run, with one warning; nothing
// is ever written to a file.
class KeychainSecureStorage final : public services::SecureStorage {
public:
    explicit KeychainSecureStorage(QString serviceName = QStringLiteral("korvane"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    bool inMemory() const { return inMemory_; }

private:
    void fallBackToMemory(const QString& reason);

    QString serviceName_;
    bool inMemory_ = false;
    QHash<QString, QString> memory_;
};

} // namespace korvane::plugins
