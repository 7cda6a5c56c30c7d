#include "plugins/secure_storage/keychain_secure_storage.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLoggingCategory>

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <memory>

namespace korvane::plugins {

Q_LOGGING_CATEGORY(secureStorageLog, "korvane.plugin.secure_storage")

namespace {

struct LaterDeleter {
    void operator()(QObject* o) const { o->deleteLater(); }
};

struct JobOutcome {
    QKeychain::Error error = QKeychain::NoError;
    QString message;
};

// Runs a keychain job to its end; its `finished` may come during start().
QCoro::Task<JobOutcome> runJob(QKeychain::Job* job) {
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, job, [&finished] { finished = true; });
    job->start();
    if (!finished)
        co_await qCoro(job, &QKeychain::Job::finished);
    co_return JobOutcome{job->error(), job->errorString()};
}

template <class Job> std::unique_ptr<Job, LaterDeleter> makeJob(const QString& service, const QString& key) {
    std::unique_ptr<Job, LaterDeleter> job(new Job(service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

} // namespace

KeychainSecureStorage::KeychainSecureStorage(QString serviceName, Probe keychainAvailable)
    : serviceName_(std::move(serviceName))
    , keychainAvailable_(std::move(keychainAvailable)) {}

bool KeychainSecureStorage::sessionKeychainAvailable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QStringList names = bus.interface()->registeredServiceNames().value() +
                              bus.interface()->activatableServiceNames().value();
    for (const char* service : {"org.freedesktop.secrets", "org.kde.kwalletd5", "org.kde.kwalletd6"}) {
        if (names.contains(QLatin1String(service)))
            return true;
    }
    return false;
}

bool KeychainSecureStorage::useMemory() {
    if (!probed_) {
        probed_ = true;
        if (!keychainAvailable_ || !keychainAvailable_())
            fallBackToMemory(QStringLiteral("no keychain service"));
    }
    return inMemory_;
}

void KeychainSecureStorage::fallBackToMemory(const QString& reason) {
    if (inMemory_)
        return;
    inMemory_ = true;
    qCWarning(secureStorageLog).noquote()
        << "no system keychain is available (" + reason + "); secrets are kept in memory for this run only";
}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key) {
    if (!useMemory()) {
        auto job = makeJob<QKeychain::ReadPasswordJob>(serviceName_, key);
        const JobOutcome outcome = co_await runJob(job.get());
        if (outcome.error == QKeychain::NoError)
            co_return job->textData();
        if (outcome.error == QKeychain::EntryNotFound)
            co_return std::nullopt;
        if (outcome.error != QKeychain::NoBackendAvailable)
            throw services::SecureStorageError(outcome.message.toStdString());
        fallBackToMemory(outcome.message);
    }
    const auto it = memory_.constFind(key);
    if (it == memory_.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> KeychainSecureStorage::write(QString key, QString value) {
    if (!useMemory()) {
        auto job = makeJob<QKeychain::WritePasswordJob>(serviceName_, key);
        job->setTextData(value);
        const JobOutcome outcome = co_await runJob(job.get());
        if (outcome.error == QKeychain::NoError)
            co_return;
        if (outcome.error != QKeychain::NoBackendAvailable)
            throw services::SecureStorageError(outcome.message.toStdString());
        fallBackToMemory(outcome.message);
    }
    memory_.insert(key, value);
}

QCoro::Task<> KeychainSecureStorage::remove(QString key) {
    if (!useMemory()) {
        auto job = makeJob<QKeychain::DeletePasswordJob>(serviceName_, key);
        const JobOutcome outcome = co_await runJob(job.get());
        if (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound)
            co_return;
        if (outcome.error != QKeychain::NoBackendAvailable)
            throw services::SecureStorageError(outcome.message.toStdString());
        fallBackToMemory(outcome.message);
    }
    memory_.remove(key);
}

} // namespace korvane::plugins
