// The built program and scripts/run.sh, run as child processes.

#include "support/async_test.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvane::test;

namespace {

const QString program = QStringLiteral(KORVANE_DEMO_SERVICE_PROGRAM);
const QString runScript = QStringLiteral(KORVANE_SOURCE_DIR "/scripts/run.sh");

// Bounds on waits for child processes. They cost nothing when all goes well, and a loaded machine
// (a parallel build beside the tests) can take seconds to start a debug build of the service.
constexpr int kSlow = 60000;

// Whether something accepts connections on the loopback port.
bool answersOn(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(kSlow);
}

// One HTTP exchange over a plain socket: the status line of the answer.
QByteArray statusLine(quint16 port, const QByteArray& request) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(kSlow))
        return {};
    socket.write(request);
    spinUntil([&] { return socket.canReadLine() || socket.state() != QAbstractSocket::ConnectedState; },
              kSlow);
    return socket.readLine().trimmed();
}

// Sends a request on a connection kept open, and whether `expected` arrives on it.
bool answersOn(QTcpSocket& socket, const QByteArray& request, const QByteArray& expected) {
    QByteArray received;
    socket.write(request);
    spinUntil(
        [&] {
            received += socket.readAll();
            return received.contains(expected) || socket.state() != QAbstractSocket::ConnectedState;
        },
        kSlow);
    return received.contains(expected);
}

quint16 portOf(const QString& address) {
    const auto match = QRegularExpression(QStringLiteral("^http://127\\.0\\.0\\.1:(\\d+)/$")).match(address);
    return match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
}

void writeScript(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// A stand-in for the korvane program: records the address it was given, asks the service for
// one protected path, records the status line, and ends with code 7.
const QByteArray fakeClient = R"(#!/usr/bin/env bash
printf '%s' "${KORVANE_API_BASE_URL:-}" > "$RECORD_DIR/address"
hostport=${KORVANE_API_BASE_URL#http://}; hostport=${hostport%/}
if exec 3<>"/dev/tcp/${hostport%:*}/${hostport##*:}"; then
  printf 'GET /auth/me HTTP/1.1\r\nHost: demo\r\nConnection: close\r\n\r\n' >&3
  head -n1 <&3 | tr -d '\r' > "$RECORD_DIR/status"
fi
exit 7
)";

// A build folder laid out as scripts/run.sh expects: `client` stands for the program, and the
// service's place is left to the test (see servicePath).
void layOutBuild(const QTemporaryDir& build, const QByteArray& client) {
    QDir(build.path()).mkpath(QStringLiteral("runner"));
    QDir(build.path()).mkpath(QStringLiteral("tools/demo-service"));
    writeScript(build.filePath(QStringLiteral("runner/korvane")), client);
}

QString servicePath(const QTemporaryDir& build) {
    return build.filePath(QStringLiteral("tools/demo-service/korvane-demo-service"));
}

// Starts scripts/run.sh on `build`; without `apiBaseUrl` the environment gives no address.
void startRunScript(QProcess& run, const QTemporaryDir& build, const QString& apiBaseUrl = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (apiBaseUrl.isEmpty())
        env.remove(QStringLiteral("KORVANE_API_BASE_URL"));
    else
        env.insert(QStringLiteral("KORVANE_API_BASE_URL"), apiBaseUrl);
    env.insert(QStringLiteral("RECORD_DIR"), build.path());
    run.setProcessEnvironment(env);
    run.start(QStringLiteral("bash"), {runScript, build.path()});
}

} // namespace

TEST(DemoProgram, PrintsItsAddressFirstAndAnswersUntilStopped) {
    QProcess service;
    service.start(program, {QStringLiteral("--quiet")});
    ASSERT_TRUE(service.waitForStarted(kSlow));
    ASSERT_TRUE(spinUntil([&] { return service.canReadLine(); }, kSlow));
    const QString address = QString::fromUtf8(service.readLine()).trimmed();
    const quint16 port = portOf(address);
    ASSERT_NE(port, 0) << address.toStdString();

    EXPECT_EQ(statusLine(port, "GET /auth/me HTTP/1.1\r\nHost: demo\r\n\r\n"), "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(statusLine(port, "GET /rien HTTP/1.1\r\nHost: demo\r\n\r\n"), "HTTP/1.1 404 Not Found");
    // One connection held open to the end: once the service has stopped, another program may
    // already listen on the freed port, so the stop is seen on this connection, not on the port.
    QTcpSocket held;
    held.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(held.waitForConnected(kSlow));
    const QByteArray rien = "GET /rien HTTP/1.1\r\nHost: demo\r\n\r\n";
    EXPECT_TRUE(answersOn(held, rien, "HTTP/1.1 404 Not Found"));

    // A port that is taken: the program says so and ends with a failure.
    QProcess second;
    second.start(program, {QStringLiteral("--port"), QString::number(port)});
    ASSERT_TRUE(second.waitForFinished(kSlow));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(
        second.readAllStandardError().contains("cannot listen on 127.0.0.1:" + QByteArray::number(port)));

    // Still answering until stopped.
    EXPECT_TRUE(answersOn(held, rien, "HTTP/1.1 404 Not Found"));
    service.terminate();
    ASSERT_TRUE(service.waitForFinished(kSlow));
    EXPECT_TRUE(spinUntil([&] { return held.state() == QAbstractSocket::UnconnectedState; }, kSlow));
}

TEST(DemoProgram, RunScriptStartsTheServiceForTheProgramAndStopsItAfterwards) {
    QTemporaryDir build;
    ASSERT_TRUE(build.isValid());
    layOutBuild(build, fakeClient);
    ASSERT_TRUE(QFile::link(program, servicePath(build)));

    QProcess run;
    startRunScript(run, build);
    ASSERT_TRUE(run.waitForFinished(kSlow));
    EXPECT_EQ(run.exitCode(), 7) << run.readAllStandardError().toStdString();

    QFile address(build.filePath(QStringLiteral("address")));
    ASSERT_TRUE(address.open(QIODevice::ReadOnly));
    const quint16 port = portOf(QString::fromUtf8(address.readAll()));
    ASSERT_NE(port, 0);
    QFile status(build.filePath(QStringLiteral("status")));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    EXPECT_EQ(status.readAll().trimmed(), "HTTP/1.1 401 Unauthorized");
    // The service ended with the program.
    EXPECT_FALSE(answersOn(port));
}

TEST(DemoProgram, StoppingTheRunScriptStopsTheProgramAndTheService) {
    QTemporaryDir build;
    ASSERT_TRUE(build.isValid());
    layOutBuild(build,
                "#!/usr/bin/env bash\nprintf '%s' \"$KORVANE_API_BASE_URL\" > \"$RECORD_DIR/address.part\"\n"
                "mv \"$RECORD_DIR/address.part\" \"$RECORD_DIR/address\"\nexec sleep 600\n");
    ASSERT_TRUE(QFile::link(program, servicePath(build)));

    QProcess run;
    startRunScript(run, build);
    const QString recorded = build.filePath(QStringLiteral("address"));
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(recorded); }, kSlow));
    QFile address(recorded);
    ASSERT_TRUE(address.open(QIODevice::ReadOnly));
    const quint16 port = portOf(QString::fromUtf8(address.readAll()));
    ASSERT_NE(port, 0);
    EXPECT_TRUE(answersOn(port));

    run.terminate();
    ASSERT_TRUE(run.waitForFinished(kSlow));
    EXPECT_EQ(run.exitCode(), 128 + 15);
    EXPECT_FALSE(answersOn(port));
}

TEST(DemoProgram, RunScriptLeavesAGivenAddressAlone) {
    QTemporaryDir build;
    ASSERT_TRUE(build.isValid());
    layOutBuild(build, fakeClient);
    // A service that must not be started.
    writeScript(servicePath(build),
                "#!/usr/bin/env bash\ntouch \"$RECORD_DIR/service-started\"\necho http://127.0.0.1:1/\n");

    // A socket that answers every request with 204 stands for the given service.
    QTcpServer given;
    ASSERT_TRUE(given.listen(QHostAddress::LocalHost, 0));
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(given.serverPort());

    QProcess run;
    startRunScript(run, build, url);
    ASSERT_TRUE(spinUntil([&] { return given.hasPendingConnections(); }, kSlow));
    QTcpSocket* connection = given.nextPendingConnection();
    QByteArray request;
    ASSERT_TRUE(spinUntil([&] { return (request += connection->readAll()).contains("\r\n\r\n"); }, kSlow));
    EXPECT_TRUE(request.startsWith("GET /auth/me HTTP/1.1"));
    connection->write("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    connection->disconnectFromHost();
    // The answer leaves from the event loop, so wait inside it.
    ASSERT_TRUE(spinUntil([&] { return run.state() == QProcess::NotRunning; }, kSlow));
    EXPECT_EQ(run.exitCode(), 7);

    QFile address(build.filePath(QStringLiteral("address")));
    ASSERT_TRUE(address.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(address.readAll()), url);
    QFile status(build.filePath(QStringLiteral("status")));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    EXPECT_EQ(status.readAll().trimmed(), "HTTP/1.1 204 No Content");
    EXPECT_FALSE(QFile::exists(build.filePath(QStringLiteral("service-started"))));
}
