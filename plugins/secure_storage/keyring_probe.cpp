/*
 * Puts two questions to a D-Bus connection: does a keyring service run or can one be started, and
 * does the Secret Service list a locked entry for a key. KeychainSecureStorage uses the first to
 * tell a missing keychain from a refusal, and the second when a read finds nothing. A question
 * that cannot be put or answered counts as no.
 */
#include "plugins/secure_storage/keyring_probe.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMap>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace korvane {

namespace {

const QString kSecretsPath = QStringLiteral("/org/freedesktop/secrets");
const QString kSecretsInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kWalletServices[] = {QStringLiteral("org.kde.kwalletd6"), QStringLiteral("org.kde.kwalletd5"),
                                   QStringLiteral("org.kde.kwalletd")};

using Attributes = QMap<QString, QString>;

} // namespace

KeyringProbe::KeyringProbe(QDBusConnection bus)
    : bus_(std::move(bus)) {}

bool KeyringProbe::serviceReachable() const {
    if (!bus_.isConnected() || !bus_.interface())
        return false;
    QStringList names{secretService};
    for (const QString& wallet : kWalletServices)
        names << wallet;
    // The list of startable services is fetched once for all names. If that call fails, only
    // services already running count.
    const QDBusReply<QStringList> activatable = bus_.interface()->activatableServiceNames();
    for (const QString& name : names) {
        if (bus_.interface()->isServiceRegistered(name).value())
            return true;
        if (activatable.isValid() && activatable.value().contains(name))
            return true;
    }
    return false;
}

QCoro::Task<bool> KeyringProbe::lockedEntry(QString service, QString key) const {
    if (!bus_.isConnected())
        co_return false;
    // The map type must be known to Qt's D-Bus layer before it can be sent as an argument.
    qDBusRegisterMetaType<Attributes>();
    // The attributes the keychain library files an entry under.
    Attributes attributes;
    attributes.insert(QStringLiteral("user"), key);
    attributes.insert(QStringLiteral("server"), service);
    QDBusMessage search = QDBusMessage::createMethodCall(secretService, kSecretsPath, kSecretsInterface,
                                                         QStringLiteral("SearchItems"));
    search << QVariant::fromValue(attributes);
    // Owned by the coroutine: a watcher parented to nothing goes with it.
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus_.asyncCall(search, 5000));
    // Waits without blocking the event loop, and only if the reply is still pending; the call
    // gives up after 5000 ms.
    if (!watcher->isFinished()) {
        auto fin = qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
        co_await std::move(fin);
    }
    const QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>> reply = *watcher;
    if (reply.isError())
        co_return false;
    // SearchItems answers with two lists, the unlocked items and then the locked ones, so argument
    // 1 decides.
    co_return !reply.argumentAt<1>().isEmpty();
}

} // namespace korvane
