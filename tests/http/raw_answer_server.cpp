#include "raw_answer_server.h"

#include <QTcpSocket>

#include <memory>
#include <stdexcept>

namespace korvane::test {

namespace {

// The length of the first complete request in `buffer` (head and body), or 0 while incomplete.
qsizetype completeRequestLength(const QByteArray& buffer) {
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return 0;
    qsizetype bodyLength = 0;
    for (const QByteArray& line : buffer.left(headEnd).split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.toLower().startsWith("content-length:"))
            bodyLength = trimmed.mid(15).trimmed().toLongLong();
    }
    const qsizetype total = headEnd + 4 + bodyLength;
    return buffer.size() >= total ? total : 0;
}

} // namespace

RawAnswerServer::RawAnswerServer() {
    if (!server_.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("raw answer server: cannot listen on 127.0.0.1");
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection())
            serve(socket);
    });
}

QString RawAnswerServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort());
}

void RawAnswerServer::answer(QByteArray bytes, Ending ending) {
    bytes_ = std::move(bytes);
    ending_ = ending;
}

void RawAnswerServer::serve(QTcpSocket* socket) {
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->readAll();
        while (const qsizetype length = completeRequestLength(*buffer)) {
            buffer->remove(0, length);
            socket->write(bytes_);
            if (ending_ == Close) {
                socket->disconnectFromHost();
                return;
            }
        }
    });
}

} // namespace korvane::test
