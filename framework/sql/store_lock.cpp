/*
 * Gives a store to one process and lets later ones signal it. The constructor prepares the folder,
 * tries the lock file and, once it holds it, opens a local server; a process that finds the lock
 * taken connects to that server under a name both derive from the store's path. The holder runs
 * its handler, writes one fixed line and disconnects, and the asker compares what it read with
 * that line. Requests arrive as Qt signals, so the holder must be running an event loop to answer.
 */
#include "framework/sql/store_lock.h"

#include "framework/sql/owner_folder.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace korvane::sql {

namespace {

// What the holder answers once it has come forward.
constexpr char comeForwardAnswer[] = "forward\n";

QString lockFileOf(const QString& storeFile) {
    return storeFile + QStringLiteral(".lock");
}

} // namespace

StoreLock::StoreLock(const QString& storeFile)
    : storeFile_(storeFile)
    , lock_(lockFileOf(storeFile)) {
    // state_ starts as Unavailable, so the early returns only have to set the error.
    if (storeFile.isEmpty()) {
        error_ = QStringLiteral("dossier des documents introuvable");
        return;
    }
    const QString folder = QFileInfo(storeFile).absolutePath();
    if (!makeOwnersFolder(folder)) {
        error_ = QStringLiteral("impossible de créer le dossier « %1 »").arg(folder);
        return;
    }
    // Held for as long as the program runs, however long: only a process that has ended leaves
    // it to the next (QLockFile then finds the process gone).
    lock_.setStaleLockTime(0);
    // A zero timeout makes one attempt, so a start never waits for the holder to finish.
    if (lock_.tryLock(0)) {
        state_ = State::Held;
        QFile::setPermissions(lockFileOf(storeFile), ownerOnlyFile);
        listen();
        return;
    }
    switch (lock_.error()) {
    case QLockFile::LockFailedError:
        state_ = State::HeldElsewhere;
        return;
    case QLockFile::PermissionError:
        error_ = QStringLiteral("écriture refusée dans le dossier « %1 »").arg(folder);
        return;
    default:
        error_ = QStringLiteral("impossible de créer « %1 »").arg(lockFileOf(storeFile));
        return;
    }
}

StoreLock::~StoreLock() = default;

void StoreLock::listen() {
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = serverName(storeFile_);
    // A server left by a process that ended without closing it: the lock says it is no one's now.
    QLocalServer::removeServer(name);
    if (!server_->listen(name)) {
        // state_ stays Held: the store is still exclusive, but later starts get no answer.
        error_ = server_->errorString();
        server_.reset();
        return;
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (comeForward_)
                comeForward_();
            socket->write(comeForwardAnswer);
            // Qt closes the socket only after the pending bytes are written, so the answer is not
            // cut off.
            socket->disconnectFromServer();
        }
    });
}

qint64 StoreLock::holderProcess() const {
    qint64 pid = 0;
    QString host;
    QString application;
    return lock_.getLockInfo(&pid, &host, &application) ? pid : 0;
}

void StoreLock::onComeForward(std::function<void()> handler) {
    comeForward_ = std::move(handler);
}

bool StoreLock::askToComeForward(std::chrono::milliseconds wait) const {
    // One deadline covers the retries, the connection and the reading, including the time the
    // holder's handler takes.
    const QDeadlineTimer deadline(wait);
    const QString name = serverName(storeFile_);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            // The answer may arrive in pieces, so this waits for a whole line. On a timeout or an
            // early disconnect readLine() gives less than the answer and the result is false.
            while (!socket.canReadLine() && socket.waitForReadyRead(int(deadline.remainingTime()))) {
            }
            return socket.readLine() == comeForwardAnswer;
        }
        if (deadline.hasExpired())
            return false;
        // The holder may have taken the lock and not be listening yet.
        QThread::msleep(20);
    }
}

QString StoreLock::serverName(const QString& storeFile) {
    const QFileInfo file(storeFile);
    // canonicalFilePath() is empty for a folder that does not exist, hence the absolute path as
    // fallback. Only the folder is resolved, so the name is the same before and after the store
    // file is created.
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    const QString path = folder.isEmpty() ? file.absoluteFilePath() : QDir(folder).filePath(file.fileName());
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex();
    // 32 of the 64 hex digits are kept, so the name has 46 characters however long the path is.
    return QStringLiteral("korvane-store-") + QString::fromLatin1(digest.left(32));
}

} // namespace korvane::sql
