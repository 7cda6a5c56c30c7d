#pragma once

#include "plugins/api/secure_storage.h"

#include <QHash>

#include <memory>
#include <optional>

namespace korvane {

// The platform keychain, through qtkeychain, never with its plain-text fallback. Throws
// SecureStorageUnavailable when the platform has no keychain service.
class KeychainSecureStorage : public SecureStorage {
public:
    explicit KeychainSecureStorage(QString service = QStringLiteral("korvane"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString service_;
};

// Forwards to `primary` until it shows that no keychain can be used: it reports that none
// exists, or its very first operation of the run fails (a desktop without a running secret
// service answers that way). From then on, for the rest of the run, entries live in memory and
// a warning says so once. Once the keychain has worked, its errors reach the caller.
class FallbackSecureStorage : public SecureStorage {
public:
    explicit FallbackSecureStorage(std::shared_ptr<SecureStorage> primary);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    bool inMemory() const { return memory_.has_value(); }

private:
    void switchToMemory(const QString& reason);
    bool unusable(const SecureStorageError& error) const;

    std::shared_ptr<SecureStorage> primary_;
    bool primaryWorked_ = false;
    std::optional<QHash<QString, QString>> memory_;
};

// The secure storage of a production run: the keychain, or memory when there is none. The
// desktop runner's secure-storage plug-in publishes it; the development launcher installs it.
std::unique_ptr<SecureStorage> makePlatformSecureStorage();

} // namespace korvane
