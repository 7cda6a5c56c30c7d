/*
 * Stores secrets in the platform keychain and falls back to memory once the keychain fails.
 * KeychainSecureStorage turns each operation into one keychain job, awaits it, and translates its
 * error into one of two exceptions. FallbackSecureStorage wraps such a storage, catches those
 * exceptions and switches to its own table for good. That table is filled during successful
 * operations too, so it already holds what this run has seen when the switch comes.
 */
#include "plugins/secure_storage/keychain_secure_storage.h"

#include "framework/log/logger.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace korvane {

namespace {

// Runs a keychain job to its end; gives its error (NoError on success). The job is released
// by the event loop once the caller has read it.
template <typename Job> QCoro::Task<std::pair<QKeychain::Error, QString>> runJob(Job* job) {
    // Automatic deletion is turned off because the error and the data are read after the job has
    // finished. deleteLater() then frees the job only on a later turn of the event loop, so a
    // caller must take what it needs from the job before it suspends again.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    job->deleteLater();
    co_return std::pair{job->error(), job->errorString()};
}

QString failureText(const QString& operation, const QString& text) {
    return QStringLiteral("Trousseau sécurisé : échec de %1 (%2)").arg(operation, text);
}

} // namespace

// A null probe is replaced by a default one on the session bus, so the other methods use probe_
// without checking it.
KeychainSecureStorage::KeychainSecureStorage(QString service, std::shared_ptr<const KeyringProbe> probe)
    : service_(std::move(service))
    , probe_(probe ? std::move(probe) : std::make_shared<const KeyringProbe>()) {}

// `operation` names what failed, as the log reads it ("la lecture", "l'écriture"). Without a
// keyring service on the bus the library still tries one and fails with an unknown error: that is
// no refusal, there is no keychain.
void KeychainSecureStorage::raise(int error, const QString& text, const QString& operation) const {
    const QString message = failureText(operation, text);
    // The bus is asked only when the error code itself does not already say that there is no
    // keychain. An access denial with a keyring service on the bus is thus a refusal, while the
    // same code without one means unavailable.
    if (error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented ||
        !probe_->serviceReachable())
        throw SecureStorageUnavailable(message);
    throw SecureStorageError(message);
}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key) {
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(key);
    const auto [error, text] = co_await runJob(job);
    if (error == QKeychain::EntryNotFound) {
        // A keyring left locked answers a read as if the entry were absent.
        auto verrou = probe_->lockedEntry(service_, key);
        const bool locked = co_await std::move(verrou);
        if (locked)
            throw SecureStorageError(
                failureText(QStringLiteral("la lecture"), QStringLiteral("trousseau verrouillé")));
        co_return std::nullopt;
    }
    if (error != QKeychain::NoError)
        raise(error, text, QStringLiteral("la lecture"));
    // The job is still alive here: its deletion is queued, and nothing has been awaited since
    // runJob returned.
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStorage::write(QString key, QString value) {
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setKey(key);
    job->setTextData(value);
    const auto [error, text] = co_await runJob(job);
    if (error != QKeychain::NoError)
        raise(error, text, QStringLiteral("l'écriture"));
}

QCoro::Task<> KeychainSecureStorage::remove(QString key) {
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(key);
    const auto [error, text] = co_await runJob(job);
    // An entry that is already absent is the state the caller wants, so removing it twice
    // succeeds.
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        raise(error, text, QStringLiteral("la suppression"));
}

FallbackSecureStorage::FallbackSecureStorage(std::shared_ptr<SecureStorage> primary)
    : primary_(std::move(primary)) {}

// One-way switch: nothing sets inMemory_ back to false. Several operations can be waiting on the
// keychain when it fails, and the early return keeps the later failures from logging the warning
// again.
void FallbackSecureStorage::switchToMemory(const SecureStorageError& error) {
    if (inMemory_)
        return;
    inMemory_ = true;
    const bool none = dynamic_cast<const SecureStorageUnavailable*>(&error) != nullptr;
    log::logger().w(
        none ? QStringLiteral("Aucun trousseau sécurisé disponible : la session est gardée en mémoire "
                              "pour cette exécution seulement.")
             : QStringLiteral("Le trousseau sécurisé a refusé l'opération : la session est gardée en "
                              "mémoire pour cette exécution seulement."),
        QString::fromUtf8(error.what()));
}

// Mirrors one entry's state in the table; no value means that the entry is absent and drops it.
void FallbackSecureStorage::remember(const QString& key, const std::optional<QString>& value) {
    if (value)
        known_.insert(key, *value);
    else
        known_.remove(key);
}

QCoro::Task<std::optional<QString>> FallbackSecureStorage::read(QString key) {
    if (!inMemory_) {
        try {
            auto value = co_await primary_->read(key);
            // Another operation may have given the keychain up meanwhile: memory is then the truth.
            if (!inMemory_) {
                remember(key, value);
                co_return value;
            }
        } catch (const SecureStorageError& e) {
            // Only a refusal counts, not a missing keychain, and once set the flag stays set.
            // After the switch, control falls through to the table below, so the caller gets an
            // answer rather than the exception.
            readRefused_ = readRefused_ || dynamic_cast<const SecureStorageUnavailable*>(&e) == nullptr;
            switchToMemory(e);
        }
    }
    const auto it = known_.constFind(key);
    if (it == known_.constEnd())
        co_return std::nullopt;
    co_return *it;
}

// The value is remembered whether the keychain took it or failed. A token written successfully can
// still be read if a later operation triggers the switch, and a write that fails is kept in memory
// without the caller seeing an error.
QCoro::Task<> FallbackSecureStorage::write(QString key, QString value) {
    if (!inMemory_) {
        try {
            co_await primary_->write(key, value);
        } catch (const SecureStorageError& e) {
            switchToMemory(e);
        }
    }
    remember(key, value);
}

// The key is forgotten even when the keychain fails, so reads from memory no longer find it during
// this run.
QCoro::Task<> FallbackSecureStorage::remove(QString key) {
    if (!inMemory_) {
        try {
            co_await primary_->remove(key);
        } catch (const SecureStorageError& e) {
            switchToMemory(e);
        }
    }
    remember(key, std::nullopt);
}

std::unique_ptr<SecureStorage> makePlatformSecureStorage() {
    return std::make_unique<FallbackSecureStorage>(std::make_shared<KeychainSecureStorage>());
}

} // namespace korvane
