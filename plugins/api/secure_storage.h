// The protected key-value store of the secure-storage plug-in, where the sign-in tokens live.
// The application's token storage is built over it.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

namespace korvane::services {

// A failure of the platform's store itself (access refused, store broken).
class SecureStorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SecureStorage {
public:
    static constexpr const char* kServiceType = "korvane.services.SecureStorage/1";

    virtual ~SecureStorage() = default;

    // Nothing when the key has no value. Errors of the store throw SecureStorageError.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing a key that has no value is not an error.
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace korvane::services
