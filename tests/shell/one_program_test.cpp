// One program per store: the real programs started as child processes on a home of their own.
#include "core/database/store_file.h"
#include "framework/ui/one_program.h"
#include "support/async_test.h"

#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace korvane;
using namespace korvane::test;

namespace {

// A debug build on a loaded machine can take seconds to start; the waits cost nothing otherwise.
constexpr int kSlow = 60000;

const QString korvaneProgram = QStringLiteral(KORVANE_PROGRAM);
const QString devProgram = QStringLiteral(KORVANE_DEV_PROGRAM);
const QByteArray alreadyOpen =
    "KORVANE est déjà ouvert sur ce poste : sa fenêtre est mise au premier plan.\n";

// A home of its own, whose documents folder holds the store the programs started in it lock.
class Home {
public:
    QString storeFile() const { return storeFileIn(dir_.filePath(QStringLiteral("Documents"))); }

    // The process named in the store's lock file, 0 when none.
    qint64 lockHolder() const {
        QLockFile lock(storeFile() + QStringLiteral(".lock"));
        qint64 pid = 0;
        QString host;
        QString application;
        return lock.getLockInfo(&pid, &host, &application) ? pid : 0;
    }

    std::unique_ptr<QProcess> start(const QString& program) const {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), dir_.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral(".config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral(".local/share")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Nothing answers there: the programs stay on the sign-in page, and no keyring is asked.
        environment.insert(QStringLiteral("KORVANE_API_BASE_URL"), QStringLiteral("http://127.0.0.1:9/"));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        process->setProcessEnvironment(environment);
        process->start(program, {});
        return process;
    }

private:
    QTemporaryDir dir_;
};

bool ends(QProcess& process) {
    return spinUntil([&] { return process.state() == QProcess::NotRunning; }, kSlow);
}

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(kSlow);
}

} // namespace

// Each program is a second start against this process, which holds the store with a minimised
// window: the second ends at once with its line, and this window comes forward.
TEST(OneProgram, ASecondStartBringsTheRunningWindowForwardAndEnds) {
    for (const QString& program : {korvaneProgram, devProgram}) {
        SCOPED_TRACE(program.toStdString());
        const Home home;
        const auto lock = ui::claimStore(home.storeFile(), QStringLiteral("KORVANE"));
        ASSERT_TRUE(lock);
        ASSERT_EQ(lock->state(), sql::StoreLock::State::Held);
        QWidget window;
        window.showMinimized();
        ASSERT_TRUE(window.isMinimized());

        const auto second = home.start(program);
        const bool ended = ends(*second);
        stop(*second);
        ASSERT_TRUE(ended) << "the second start did not end";
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0);
        EXPECT_TRUE(second->readAllStandardError().contains(alreadyOpen));
        EXPECT_FALSE(window.isMinimized());
        EXPECT_EQ(home.lockHolder(), QCoreApplication::applicationPid());
    }
}

// A program killed while it held the store leaves its lock file and its server's socket: the next
// start takes both over, and answers a start after it.
TEST(OneProgram, ALockLeftByAKilledProgramIsTakenOverAtTheNextStart) {
    const Home home;
    const auto first = home.start(korvaneProgram);
    const qint64 killed = first->processId();
    ASSERT_TRUE(spinUntil([&] { return home.lockHolder() == killed; }, kSlow));
    first->kill();
    ASSERT_TRUE(first->waitForFinished(kSlow));
    ASSERT_EQ(home.lockHolder(), killed) << "the killed program's lock is gone already";

    const auto second = home.start(korvaneProgram);
    const bool tookOver = spinUntil(
        [&] { return home.lockHolder() == second->processId() || second->state() == QProcess::NotRunning; },
        kSlow);
    ASSERT_TRUE(tookOver && second->state() == QProcess::Running)
        << second->readAllStandardError().toStdString();
    // Once its event loop runs, it answers on the killed program's server name.
    const sql::StoreLock asking(home.storeFile());
    ASSERT_EQ(asking.state(), sql::StoreLock::State::HeldElsewhere);
    EXPECT_TRUE(asking.askToComeForward(std::chrono::milliseconds(kSlow)));

    const auto third = home.start(devProgram);
    const bool thirdEnded = ends(*third);
    stop(*third);
    EXPECT_TRUE(thirdEnded) << "the start after it did not end";
    EXPECT_TRUE(third->readAllStandardError().contains(alreadyOpen));
    EXPECT_EQ(second->state(), QProcess::Running);

    second->terminate();
    EXPECT_TRUE(second->waitForFinished(kSlow));
    EXPECT_EQ(second->exitCode(), 0);
    stop(*second);
}
