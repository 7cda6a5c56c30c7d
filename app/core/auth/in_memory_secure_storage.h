#pragma once

#include "core/auth/secure_storage.h"

#include <QHash>

namespace korvane {

// Secure storage that lives as long as the object: tests, and the run-long stand-in when the
// platform has no keychain. Nothing reaches a file.
class InMemorySecureStorage : public SecureStorage {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // Synchronous views for tests.
    std::optional<QString> value(const QString& key) const;
    void set(const QString& key, const QString& value) { entries_.insert(key, value); }
    int size() const { return int(entries_.size()); }

private:
    QHash<QString, QString> entries_;
};

} // namespace korvane
