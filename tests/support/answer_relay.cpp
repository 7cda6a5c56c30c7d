#include "support/answer_relay.h"

#include <QHostAddress>

#include <memory>
#include <utility>

namespace korvane::test {

AnswerRelay::AnswerRelay(quint16 servicePort)
    : servicePort_(servicePort) {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
}

AnswerRelay::~AnswerRelay() {
    // The sockets go with the relay: their last signals, sent while they are half destroyed, must
    // reach no link.
    for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>())
        socket->disconnect();
    for (QTcpSocket* socket : findChildren<QTcpSocket*>())
        socket->disconnect();
    server_.close();
}

quint16 AnswerRelay::port() const {
    return server_.serverPort();
}

QString AnswerRelay::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(port());
}

void AnswerRelay::accept() {
    while (QTcpSocket* client = server_.nextPendingConnection()) {
        // The link lives as long as either end. The service's end is not the client's child: a
        // child goes while its parent is half destroyed, and its last signals would find it so.
        auto link = std::make_shared<Link>();
        link->client = client;
        link->service = new QTcpSocket(this);
        connect(client, &QTcpSocket::readyRead, this, [this, link] { fromClient(link.get()); });
        connect(client, &QTcpSocket::disconnected, client, [link] {
            if (link->service) {
                link->service->disconnectFromHost();
                link->service->deleteLater();
            }
            link->client->deleteLater();
        });
        connect(link->service, &QTcpSocket::connected, this, [link] {
            if (link->service && !link->waiting.isEmpty())
                link->service->write(std::exchange(link->waiting, QByteArray()));
        });
        connect(link->service, &QTcpSocket::readyRead, this, [this, link] { fromService(link.get()); });
        connect(link->service, &QTcpSocket::disconnected, this, [link] {
            if (link->client)
                link->client->disconnectFromHost();
        });
        link->service->connectToHost(QHostAddress::LocalHost, servicePort_);
    }
}

void AnswerRelay::fromClient(Link* link) {
    if (!link->client)
        return;
    const QByteArray bytes = link->client->readAll();
    if (mode_ == Mode::Drop) {
        drop(link);
        return;
    }
    if (link->service && link->service->state() == QAbstractSocket::ConnectedState)
        link->service->write(bytes);
    else
        link->waiting += bytes;
}

void AnswerRelay::fromService(Link* link) {
    if (!link->service)
        return;
    const QByteArray bytes = link->service->readAll();
    if (mode_ == Mode::LoseAnswer) {
        ++lost_;
        drop(link);
        return;
    }
    if (link->client)
        link->client->write(bytes);
}

void AnswerRelay::drop(Link* link) {
    if (link->service)
        link->service->abort();
    if (link->client)
        link->client->abort();
}

} // namespace korvane::test
