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

// Forwards to `primary` until it fails: it reports that no keychain exists (a desktop without a
// running secret service), or it refuses an operation (a keyring the user would not create or
// unlock). From then on, for the rest of the run, entries live in memory, starting from what this
// run read from and wrote to the keychain, and a warning says so once. The keychain is not asked
// again in this run, so a refused prompt does not come back at every request.
class FallbackSecureStorage : public SecureStorage {
public:
    explicit FallbackSecureStorage(std::shared_ptr<SecureStorage> primary);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    bool keptForThisRunOnly() const override { return inMemory_; }

    bool inMemory() const { return inMemory_; }

private:
    void switchToMemory(const SecureStorageError& error);
    void remember(const QString& key, const std::optional<QString>& value);

    std::shared_ptr<SecureStorage> primary_;
    bool inMemory_ = false;
    // What this run knows of the entries: the keychain's, as read or written, then the memory.
    QHash<QString, QString> known_;
};

// The secure storage of a production run: the keychain, or memory when there is none. The
// desktop runner's secure-storage plug-in publishes it; the development launcher installs it.
std::unique_ptr<SecureStorage> makePlatformSecureStorage();

} // namespace korvane
