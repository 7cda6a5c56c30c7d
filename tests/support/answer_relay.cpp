/*
 * Stands between a client and an HTTP service on the loopback address and copies bytes both ways,
 * unless its mode tells it to cut connections, lose answers or refuse requests. accept pairs each
 * client socket with a service socket in a Link that their handlers share. Client bytes go
 * straight to toService, or through refuseChanges, which cuts them into whole requests and answers
 * or forwards each one. A push refused in part leaves its refusals on the link, and mergeAnswer
 * adds them to the service's reply. Mode, statuses and filters belong to the relay, so they apply
 * to every link.
 */
#include "support/answer_relay.h"

#include <QHostAddress>

#include <nlohmann/json.hpp>

#include <memory>
#include <utility>

namespace korvane::test {

AnswerRelay::AnswerRelay(quint16 servicePort)
    : servicePort_(servicePort) {
    // Port 0 lets the system choose a free port, so port() and baseUrl() have to be asked for the
    // real one.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
}

AnswerRelay::~AnswerRelay() {
    // The sockets go with the relay: their last signals, sent while they are half destroyed, must
    // reach no link.
    for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>())
        socket->disconnect();
    // Two searches are needed: the client sockets are children of server_, the service sockets
    // children of the relay. disconnect() without arguments cuts the signal connections, not the
    // network ones.
    for (QTcpSocket* socket : findChildren<QTcpSocket*>())
        socket->disconnect();
    server_.close();
}

QString AnswerRelay::refusal() {
    return QStringLiteral("Modification refusée par le service.");
}

quint16 AnswerRelay::port() const {
    return server_.serverPort();
}

QString AnswerRelay::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(port());
}

void AnswerRelay::accept() {
    // One signal may stand for several waiting connections, so the loop takes them until none is
    // left.
    while (QTcpSocket* client = server_.nextPendingConnection()) {
        // The link lives as long as either end. The service's end is not the client's child: a
        // child goes while its parent is half destroyed, and its last signals would find it so.
        auto link = std::make_shared<Link>();
        link->client = client;
        link->service = new QTcpSocket(this);
        connect(client, &QTcpSocket::readyRead, this, [this, link] { fromClient(link.get()); });
        // deleteLater rather than delete, since this runs inside a signal of the client socket
        // itself.
        connect(client, &QTcpSocket::disconnected, client, [link] {
            if (link->service) {
                link->service->disconnectFromHost();
                link->service->deleteLater();
            }
            link->client->deleteLater();
        });
        // The client may send before the service connection is up. Those bytes wait on the link
        // and leave here in one write, and the exchange empties the buffer so they are not sent
        // twice.
        connect(link->service, &QTcpSocket::connected, this, [link] {
            if (link->service && !link->waiting.isEmpty())
                link->service->write(std::exchange(link->waiting, QByteArray()));
        });
        connect(link->service, &QTcpSocket::readyRead, this, [this, link] { fromService(link.get()); });
        connect(link->service, &QTcpSocket::disconnected, this, [link] {
            if (link->client)
                link->client->disconnectFromHost();
        });
        // Started only after the handlers are connected, so that none of its signals is missed.
        link->service->connectToHost(QHostAddress::LocalHost, servicePort_);
    }
}

void AnswerRelay::fromClient(Link* link) {
    if (!link->client)
        return;
    const QByteArray bytes = link->client->readAll();
    // The bytes are read but not forwarded, so the service does not see this request.
    if (mode_ == Mode::Drop) {
        drop(link);
        return;
    }
    // The second condition covers a mode changed halfway through a request: once its start is
    // buffered, the rest must join it, or the service would receive a tail without a head.
    if (refuses() || !link->request.isEmpty()) {
        link->request += bytes;
        refuseChanges(link);
        return;
    }
    toService(link, bytes);
}

void AnswerRelay::toService(Link* link, const QByteArray& bytes) {
    if (link->service && link->service->state() == QAbstractSocket::ConnectedState)
        link->service->write(bytes);
    else
        link->waiting += bytes;
}

void AnswerRelay::refuseChanges(Link* link) {
    using Json = nlohmann::json;
    // The buffer may hold several requests or only part of one. Whole ones are handled in turn,
    // and an incomplete one stays until fromClient brings more bytes.
    while (link->client) {
        const qsizetype headEnd = link->request.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = link->request.left(headEnd).split('\n');
        qsizetype length = 0;
        for (const QByteArray& line : lines) {
            const QByteArray trimmed = line.trimmed();
            // Header names ignore case, hence the lower-case comparison. 15 is the length of
            // "content-length:", and without that header the length stays 0.
            if (trimmed.toLower().startsWith("content-length:"))
                length = trimmed.mid(15).trimmed().toLongLong();
        }
        // The 4 is the blank line, \r\n\r\n. A head of 120 bytes with a content of 30 makes a
        // request of 154.
        const qsizetype total = headEnd + 4 + length;
        if (link->request.size() < total)
            return;
        const QByteArray request = link->request.left(total);
        link->request.remove(0, total);
        // "POST /sync/push HTTP/1.1" gives POST and /sync/push. value() returns an empty array for
        // a missing part instead of failing.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        const QByteArray method = first.value(0);
        const QByteArray path = first.value(1);
        // Requests under /auth do not count as changes, whatever their method, so signing in still
        // works while changes are refused.
        const bool change = method != "GET" && method != "HEAD" && method != "OPTIONS" && !path.startsWith("/auth");
        // The test for /auth is needed again here: a POST to /auth is not a change and would
        // otherwise be taken for a read.
        const bool unread = mode_ == Mode::RefuseUnread && !change && !path.startsWith("/auth") &&
                            !path.startsWith("/health");
        if (unread) {
            const QByteArray content = readStatus_ == 503 ? QByteArray(R"({"message":"Service indisponible"})")
                                                          : QByteArray(R"({"message":"Lecture refusée"})");
            link->client->write("HTTP/1.1 " + QByteArray::number(readStatus_) +
                                " Refus\r\nContent-Type: application/json\r\n"
                                "Content-Length: " +
                                QByteArray::number(content.size()) + "\r\nConnection: keep-alive\r\n\r\n" + content);
            continue;
        }
        // Must come before the general refusal below, which would refuse the whole push. It also
        // leaves pushesLeft_ alone, so a push refused in part does not use up the count. With
        // status 503 the push is refused whole, even when a record type is set.
        if (refuses() && !recordType_.isEmpty() && status_ != 503 && path.startsWith("/sync/push")) {
            forwardInPart(link, request.left(headEnd), request.mid(headEnd + 4));
            continue;
        }
        // pushesLeft_ limits the refusals: with 2, the next two refused pushes bring it to 0 and
        // the third is forwarded.
        const bool passed = path.startsWith("/sync/push") && pushesLeft_ == 0;
        if (!refuses() || !change || passed || (!onlyPath_.isEmpty() && !path.contains(onlyPath_))) {
            toService(link, request);
            continue;
        }
        if (path.startsWith("/sync/push") && pushesLeft_ > 0)
            --pushesLeft_;
        Json body;
        // A non-zero pushStatus_ takes the place of status_, for pushes only.
        int status = pushStatus_ && path.startsWith("/sync/push") ? pushStatus_ : status_;
        if (status == 503) {
            body = {{"message", "Service momentanément indisponible."}, {"code", "SERVICE_UNAVAILABLE"}};
        } else if (path.startsWith("/sync/push")) {
            // Unless the status is 503, a refused push is answered with 200 and an error for each
            // operation, even when the chosen status is 422. The localOpId is sent back so that
            // the client can match each error to its operation.
            status = 200;
            // With exceptions turned off, content that is not JSON gives a discarded value, which
            // fails the is_object test and leaves the results empty.
            const Json sent = Json::parse(request.mid(headEnd + 4).toStdString(), nullptr, false);
            Json results = Json::array();
            if (sent.is_object() && sent.contains("operations") && sent["operations"].is_array()) {
                for (const Json& op : sent["operations"])
                    results.push_back({{"localOpId", op.value("localOpId", Json())},
                                       {"status", "error"},
                                       {"error", refusal().toStdString()}});
            }
            body = {{"results", results}};
        } else {
            body = {{"message", refusal().toStdString()}, {"code", "VALIDATION_ERROR"}};
        }
        const QByteArray content = QByteArray::fromStdString(body.dump());
        QByteArray answer = status == 200   ? QByteArray("HTTP/1.1 200 OK\r\n")
                            : status == 503 ? QByteArray("HTTP/1.1 503 Service Unavailable\r\n")
                                            : QByteArray("HTTP/1.1 422 Unprocessable Entity\r\n");
        answer += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(content.size()) +
                  "\r\nConnection: keep-alive\r\n\r\n" + content;
        link->client->write(answer);
    }
}

namespace {

// Rebuilds a message around new content. The old Content-Length is dropped and the byte size of
// the new content written instead; with the old number, the receiver would wait for missing bytes
// or cut the content short. The head is passed without its final blank line.
QByteArray withContent(const QByteArray& head, const QByteArray& content) {
    QByteArray message;
    for (const QByteArray& line : head.split('\n')) {
        if (line.trimmed().toLower().startsWith("content-length:"))
            continue;
        message += line.trimmed() + "\r\n";
    }
    return message + "Content-Length: " + QByteArray::number(content.size()) + "\r\n\r\n" + content;
}

} // namespace

void AnswerRelay::forwardInPart(Link* link, const QByteArray& head, const QByteArray& content) {
    using Json = nlohmann::json;
    const Json sent = Json::parse(content.toStdString(), nullptr, false);
    Json refused = Json::array();
    Json forwarded = Json::array();
    if (sent.is_object() && sent.contains("operations") && sent["operations"].is_array()) {
        for (const Json& op : sent["operations"]) {
            // An empty recordId_ refuses every record of the type; otherwise both the type and the
            // id must match.
            const bool refuse =
                op.is_object() && op.value("ressource", std::string()) == recordType_.toStdString() &&
                (recordId_.isEmpty() || op.value("entiteId", std::string()) == recordId_.toStdString());
            if (refuse)
                refused.push_back({{"localOpId", op.value("localOpId", Json())},
                                   {"status", "error"},
                                   {"error", refusal().toStdString()}});
            else
                forwarded.push_back(op);
        }
    }
    // With nothing left to forward, the relay answers by itself and the service is not contacted.
    if (forwarded.empty()) {
        const QByteArray answer = QByteArray::fromStdString(Json{{"results", refused}}.dump());
        link->client->write(withContent(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: keep-alive", answer));
        return;
    }
    Json body = sent;
    body["operations"] = std::move(forwarded);
    // Setting refusals is what makes fromService hold back the reply for mergeAnswer, so it has to
    // be done before the request is sent.
    link->refusals = std::move(refused);
    link->answer.clear();
    toService(link, withContent(head, QByteArray::fromStdString(body.dump())));
}

// Called for each piece of the reply, and returns without effect until the head and the whole
// content have arrived.
void AnswerRelay::mergeAnswer(Link* link) {
    using Json = nlohmann::json;
    const qsizetype headEnd = link->answer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QByteArray head = link->answer.left(headEnd);
    qsizetype length = 0;
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.toLower().startsWith("content-length:"))
            length = trimmed.mid(15).trimmed().toLongLong();
    }
    if (link->answer.size() < headEnd + 4 + length)
        return;
    const QByteArray content = link->answer.mid(headEnd + 4, length);
    QByteArray rest = link->answer.mid(headEnd + 4 + length);
    Json answer = Json::parse(content.toStdString(), nullptr, false);
    // Emptying refusals ends the holding back: later bytes from the service are copied straight to
    // the client again.
    const Json refusals = *std::exchange(link->refusals, std::nullopt);
    link->answer.clear();
    // A reply without a results list, such as an error, goes to the client as it came, and the
    // refusals are dropped.
    if (!answer.is_object() || !answer.contains("results") || !answer["results"].is_array()) {
        link->client->write(head + "\r\n\r\n" + content + rest);
        return;
    }
    for (const Json& result : answer["results"])
        if (result.is_object() && result.value("status", std::string()) == "success")
            taken_.insert(QByteArray::fromStdString(result.value("localOpId", std::string())));
    // Refused operations go at the end. If the second of three was refused, the client gets the
    // first, the third and then the second, so results must be matched by localOpId and not by
    // position.
    for (const Json& refused : refusals)
        answer["results"].push_back(refused);
    link->client->write(withContent(head, QByteArray::fromStdString(answer.dump())) + rest);
}

void AnswerRelay::fromService(Link* link) {
    if (!link->service)
        return;
    const QByteArray bytes = link->service->readAll();
    // By now the service has handled the request, at least far enough to answer; the client sees
    // only a closed connection.
    if (mode_ == Mode::LoseAnswer) {
        ++lost_;
        drop(link);
        return;
    }
    if (link->refusals) {
        link->answer += bytes;
        if (link->client)
            mergeAnswer(link);
        return;
    }
    if (link->client)
        link->client->write(bytes);
}

// abort closes at once and discards unsent bytes, where disconnectFromHost would still deliver
// them.
void AnswerRelay::drop(Link* link) {
    if (link->service)
        link->service->abort();
    if (link->client)
        link->client->abort();
}

} // namespace korvane::test
