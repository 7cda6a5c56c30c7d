#pragma once

#include "plugins/api/secure_storage.h"
#include "plugins/secure_storage/keyring_probe.h"

#include <QHash>

#include <memory>
#include <optional>

namespace korvane {

// The platform keychain, through qtkeychain, never with its plain-text fallback. Throws
// SecureStorageUnavailable when the platform has no keychain service (the library says so, or
// the session bus has none), SecureStorageError when the keychain refuses, a read included: a
// read that finds nothing while the keyring holds the entry locked had its unlock dismissed.
class KeychainSecureStorage : public SecureStorage {
public:
    explicit KeychainSecureStorage(QString service = QStringLiteral("korvane"),
                                   std::shared_ptr<const KeyringProbe> probe = nullptr);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    // Whether the failure `error` of `operation` is a refusal or the absence of a keychain.
    [[noreturn]] void raise(int error, const QString& text, const QString& operation) const;

    QString service_;
    std::shared_ptr<const KeyringProbe> probe_;
};

// Forwards to `primary` until it fails: it reports that no keychain exists (a desktop without a
// running secret service), or it refuses an operation (a keyring the user would not create or
// unlock). From then on, for the rest of the run, entries live in memory, starting from what this
// run read from and wrote to the keychain, and a warning says so once. The keychain is not asked
// again in this run, so a refused prompt does not come back at every request. A refused read is
// remembered (refusedARead): what the keychain held, a saved session, was not read.
class FallbackSecureStorage : public SecureStorage {
public:
    explicit FallbackSecureStorage(std::shared_ptr<SecureStorage> primary);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    bool keptForThisRunOnly() const override { return inMemory_; }
    bool refusedARead() const override { return readRefused_; }

    bool inMemory() const { return inMemory_; }

private:
    void switchToMemory(const SecureStorageError& error);
    void remember(const QString& key, const std::optional<QString>& value);

    std::shared_ptr<SecureStorage> primary_;
    bool inMemory_ = false;
    bool readRefused_ = false;
    // What this run knows of the entries: the keychain's, as read or written, then the memory.
    QHash<QString, QString> known_;
};

// The secure storage of a production run: the keychain, or memory when there is none. The
// desktop runner's secure-storage plug-in publishes it; the development launcher installs it.
std::unique_ptr<SecureStorage> makePlatformSecureStorage();

} // namespace korvane
