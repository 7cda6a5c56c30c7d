/*
 * Keeps the entries in a hash; no coroutine here awaits anything, and writing an existing key
 * replaces its value.
 */
#include "core/auth/in_memory_secure_storage.h"

namespace korvane {

QCoro::Task<std::optional<QString>> InMemorySecureStorage::read(QString key) {
    co_return value(key);
}

QCoro::Task<> InMemorySecureStorage::write(QString key, QString value) {
    entries_.insert(key, value);
    co_return;
}

QCoro::Task<> InMemorySecureStorage::remove(QString key) {
    entries_.remove(key);
    co_return;
}

std::optional<QString> InMemorySecureStorage::value(const QString& key) const {
    const auto it = entries_.constFind(key);
    // Tells an absent key from a stored empty string, which is returned as a value.
    if (it == entries_.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace korvane
