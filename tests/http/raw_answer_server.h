#pragma once

// A loopback server that answers every request with bytes a test writes by hand, so that
// answers no well-behaved HTTP server would send (cut bodies, broken chunk framing) reach the
// client as they are.
//
//   RawAnswerServer server;
//   server.answer("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{}", RawAnswerServer::Close);
//   ... client.get(server.baseUrl() + "x") ...

#include <QByteArray>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

namespace korvane::test {

class RawAnswerServer {
public:
    // What follows the answer's bytes: the connection stays open, or the server closes it.
    enum Ending { KeepOpen, Close };

    RawAnswerServer();

    QString baseUrl() const;
    // The answer to every request from now on.
    void answer(QByteArray bytes, Ending ending);

private:
    void serve(QTcpSocket* socket);

    QTcpServer server_;
    QByteArray bytes_;
    Ending ending_ = KeepOpen;
};

} // namespace korvane::test
