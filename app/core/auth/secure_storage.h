#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

namespace korvane {

// A failure of the platform's secure storage (the store error of the token storage).
class SecureStorageError : public std::runtime_error {
public:
    explicit SecureStorageError(const QString& message)
        : std::runtime_error(message.toStdString()) {}
};

// The platform offers no secure storage at all.
class SecureStorageUnavailable : public SecureStorageError {
public:
    using SecureStorageError::SecureStorageError;
};

// A secure key-value store of texts. Failures throw SecureStorageError.
class SecureStorage {
public:
    virtual ~SecureStorage() = default;
    // The stored text, or nothing when the entry is absent.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Deleting an absent entry is not an error.
    virtual QCoro::Task<> remove(QString key) = 0;
    // Whether what it holds is lost when the program ends: it stands in, in memory, for a
    // keychain that could not be used. A session kept there is not restored at the next start.
    virtual bool keptForThisRunOnly() const { return false; }
    // Whether it refused a read in this run (a keyring whose unlock was declined): what it held, a
    // saved session included, was not read.
    virtual bool refusedARead() const { return false; }
};

} // namespace korvane
