/*
 * Connections are accepted from the event loop, and each complete request read from one is
 * answered with the bytes and ending set at that moment.
 */
#include "raw_answer_server.h"

#include "loopback-http/request_framing.h"

#include <QTcpSocket>

#include <memory>
#include <stdexcept>

namespace korvane::test {


RawAnswerServer::RawAnswerServer() {
    // Port 0 lets the system pick a free port, which baseUrl() reads back.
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
        // A read may bring part of a request or several at once; zero ends the loop until more
        // bytes arrive.
        while (const qsizetype length = loopback::completeRequestLength(*buffer)) {
            buffer->remove(0, length);
            socket->write(bytes_);
            if (ending_ == Close) {
                // Bytes already written are still sent before the close; requests left in the
                // buffer get no answer.
                socket->disconnectFromHost();
                return;
            }
        }
    });
}

} // namespace korvane::test
