// The keyring probe against a private session bus of the test's own, where the test plays the
// Secret Service: it finds a locked entry without asking anyone to unlock it.

#include "plugins/secure_storage/keyring_probe.h"

#include "http_fixture.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

using SecretAttributes = QMap<QString, QString>;

// The Secret Service's search: the entries filed under the asked attributes, unlocked and locked.
class FakeSecretService : public QDBusVirtualObject {
public:
    // The entries, by "server/user", with whether each is locked.
    QMap<QString, bool> entries;
    int searches = 0;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("SearchItems") || message.arguments().isEmpty())
            return false;
        ++searches;
        const auto asked = qdbus_cast<SecretAttributes>(message.arguments().constFirst());
        const QString cle =
            asked.value(QStringLiteral("server")) + QLatin1Char('/') + asked.value(QStringLiteral("user"));
        QList<QDBusObjectPath> unlocked;
        QList<QDBusObjectPath> locked;
        if (entries.contains(cle))
            (entries.value(cle) ? locked : unlocked)
                << QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login/1"));
        connection.send(message.createReply({QVariant::fromValue(unlocked), QVariant::fromValue(locked)}));
        return true;
    }
};

// A session bus of the test's own, ended with the test. Its configuration names no service
// directory, so that a keyring installed on the machine is not started on it.
class PrivateBus {
public:
    PrivateBus() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !config_.open())
            return;
        config_.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                      "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                      "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                      "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        config_.flush();
        process_.start(daemon, {QStringLiteral("--config-file=") + config_.fileName(), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address=1")});
        if (!process_.waitForStarted(5000) || !process_.waitForReadyRead(5000))
            return;
        address_ = QString::fromUtf8(process_.readLine().trimmed());
    }
    ~PrivateBus() {
        for (const QString& name : names_)
            QDBusConnection::disconnectFromBus(name);
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool up() const { return !address_.isEmpty(); }
    QDBusConnection connect(const QString& name) {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QTemporaryFile config_;
    QProcess process_;
    QString address_;
    QStringList names_;
};

} // namespace

TEST(KeyringProbe, FindsALockedEntryOnlyWhereTheSecretServiceHoldsOne) {
    qDBusRegisterMetaType<SecretAttributes>();
    PrivateBus bus;
    if (!bus.up())
        GTEST_SKIP() << "no dbus-daemon to start a private session bus";
    const KeyringProbe probe(bus.connect(QStringLiteral("korvane-probe")));

    // Nothing on the bus: no keychain, and nothing locked.
    EXPECT_FALSE(probe.serviceReachable());
    EXPECT_FALSE(run(probe.lockedEntry(QStringLiteral("korvane"), QStringLiteral("korvane.access_token"))));

    FakeSecretService secrets;
    secrets.entries.insert(QStringLiteral("korvane/korvane.access_token"), true);
    secrets.entries.insert(QStringLiteral("korvane/korvane.expires_at"), false);
    QDBusConnection keyring = bus.connect(QStringLiteral("korvane-keyring"));
    ASSERT_TRUE(keyring.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"), &secrets));
    ASSERT_TRUE(keyring.registerService(KeyringProbe::secretService));

    EXPECT_TRUE(probe.serviceReachable());
    const struct {
        const char* service;
        const char* key;
        bool locked;
    } cases[] = {
        {"korvane", "korvane.access_token", true},
        {"korvane", "korvane.expires_at", false},
        {"korvane", "korvane.refresh_token", false},
        {"autre", "korvane.access_token", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(run(probe.lockedEntry(QString::fromUtf8(c.service), QString::fromUtf8(c.key))), c.locked);
    }
    EXPECT_EQ(secrets.searches, 4);
}
