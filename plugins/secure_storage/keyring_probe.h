#pragma once

#include <QDBusConnection>
#include <QString>

#include <qcoro/qcorotask.h>

namespace korvane {

// What the session bus says of the desktop's keyring, asking no one to unlock anything.
class KeyringProbe {
public:
    explicit KeyringProbe(QDBusConnection bus = QDBusConnection::sessionBus());
    virtual ~KeyringProbe() = default;

    // Whether a keyring service runs, or can be started, on the bus: the Secret Service or KWallet.
    // Without one, the keychain's failures mean that there is no keychain.
    virtual bool serviceReachable() const;
    // Whether the Secret Service holds an entry of `service` under `key` that is locked. A read
    // that found nothing while such an entry exists was refused: its unlock prompt was dismissed.
    virtual QCoro::Task<bool> lockedEntry(QString service, QString key) const;

    static inline const QString secretService = QStringLiteral("org.freedesktop.secrets");

private:
    QDBusConnection bus_;
};

} // namespace korvane
