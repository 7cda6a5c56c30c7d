#include "plugins/secure_storage/keychain_secure_storage.h"

#include "framework/log/logger.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace korvane {

namespace {

// Runs a keychain job to its end; gives its error (NoError on success). The job is released
// by the event loop once the caller has read it.
template <typename Job> QCoro::Task<std::pair<QKeychain::Error, QString>> runJob(Job* job) {
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    job->deleteLater();
    co_return std::pair{job->error(), job->errorString()};
}

[[noreturn]] void raise(QKeychain::Error error, const QString& text, const char* operation) {
    const QString message =
        QStringLiteral("Trousseau sécurisé : échec de %1 (%2)").arg(QLatin1String(operation), text);
    if (error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented)
        throw SecureStorageUnavailable(message);
    throw SecureStorageError(message);
}

} // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service)
    : service_(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key) {
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(key);
    const auto [error, text] = co_await runJob(job);
    if (error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (error != QKeychain::NoError)
        raise(error, text, "lecture");
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStorage::write(QString key, QString value) {
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setKey(key);
    job->setTextData(value);
    const auto [error, text] = co_await runJob(job);
    if (error != QKeychain::NoError)
        raise(error, text, "écriture");
}

QCoro::Task<> KeychainSecureStorage::remove(QString key) {
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(key);
    const auto [error, text] = co_await runJob(job);
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        raise(error, text, "suppression");
}

FallbackSecureStorage::FallbackSecureStorage(std::shared_ptr<SecureStorage> primary)
    : primary_(std::move(primary)) {}

bool FallbackSecureStorage::unusable(const SecureStorageError& error) const {
    return !primaryWorked_ || dynamic_cast<const SecureStorageUnavailable*>(&error) != nullptr;
}

void FallbackSecureStorage::switchToMemory(const QString& reason) {
    if (memory_)
        return;
    memory_.emplace();
    log::logger().w(QStringLiteral("Aucun trousseau sécurisé disponible : la session est gardée en mémoire "
                                   "pour cette exécution seulement."),
                    reason);
}

QCoro::Task<std::optional<QString>> FallbackSecureStorage::read(QString key) {
    if (!memory_) {
        QString reason;
        try {
            auto value = co_await primary_->read(key);
            primaryWorked_ = true;
            co_return value;
        } catch (const SecureStorageError& e) {
            if (!unusable(e))
                throw;
            reason = QString::fromUtf8(e.what());
        }
        switchToMemory(reason);
    }
    const auto it = memory_->constFind(key);
    if (it == memory_->constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> FallbackSecureStorage::write(QString key, QString value) {
    if (!memory_) {
        QString reason;
        try {
            co_await primary_->write(key, value);
            primaryWorked_ = true;
            co_return;
        } catch (const SecureStorageError& e) {
            if (!unusable(e))
                throw;
            reason = QString::fromUtf8(e.what());
        }
        switchToMemory(reason);
    }
    memory_->insert(key, value);
}

QCoro::Task<> FallbackSecureStorage::remove(QString key) {
    if (!memory_) {
        QString reason;
        try {
            co_await primary_->remove(key);
            primaryWorked_ = true;
            co_return;
        } catch (const SecureStorageError& e) {
            if (!unusable(e))
                throw;
            reason = QString::fromUtf8(e.what());
        }
        switchToMemory(reason);
    }
    memory_->remove(key);
}

std::unique_ptr<SecureStorage> makePlatformSecureStorage() {
    return std::make_unique<FallbackSecureStorage>(std::make_shared<KeychainSecureStorage>());
}

} // namespace korvane
