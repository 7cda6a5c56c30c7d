#include "service-relay/service_relay.h"

#include "loopback-http/request_framing.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace korvane::relay {

namespace {

QByteArray answerOf(const QByteArray& statusLine, const QByteArray& body) {
    return "HTTP/1.1 " + statusLine + "\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray unavailableAnswer() {
    return answerOf("503 Service Unavailable", R"j({"message":"Service indisponible (relais)"})j");
}

const QString kRefusal = QStringLiteral("Modification refusée par le service (relais).");

// A change refused in the service's stead: a push answered change by change, any other change 422.
QByteArray refusalAnswer(const QByteArray& path, const QByteArray& request) {
    if (!path.startsWith("/sync/push")) {
        QJsonObject body{{QStringLiteral("message"), kRefusal}, {QStringLiteral("code"), QStringLiteral("VALIDATION_ERROR")}};
        return answerOf("422 Unprocessable Entity", QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    const qsizetype headEnd = request.indexOf("\r\n\r\n");
    const QJsonDocument sent = QJsonDocument::fromJson(headEnd < 0 ? QByteArray() : request.mid(headEnd + 4));
    QJsonArray results;
    for (const QJsonValue op : sent.object().value(QStringLiteral("operations")).toArray())
        results.append(QJsonObject{{QStringLiteral("localOpId"), op.toObject().value(QStringLiteral("localOpId"))},
                                   {QStringLiteral("status"), QStringLiteral("error")},
                                   {QStringLiteral("error"), kRefusal}});
    return answerOf("200 OK", QJsonDocument(QJsonObject{{QStringLiteral("results"), results}})
                                  .toJson(QJsonDocument::Compact));
}

} // namespace

QString modeName(RelayMode mode) {
    switch (mode) {
    case RelayMode::Pass:
        return QStringLiteral("pass");
    case RelayMode::Delay:
        return QStringLiteral("delay");
    case RelayMode::Unavailable:
        return QStringLiteral("503");
    case RelayMode::BlackHole:
        return QStringLiteral("blackhole");
    case RelayMode::SilentReads:
        return QStringLiteral("silent-reads");
    case RelayMode::RefuseUnread:
        return QStringLiteral("refuse-unread");
    }
    return {};
}

bool parseSetting(const QString& line, RelaySetting& setting) {
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return false;
    const QString word = words.first().toLower();
    if (word == QLatin1String("pass")) {
        setting.mode = RelayMode::Pass;
    } else if (word == QLatin1String("503")) {
        setting.mode = RelayMode::Unavailable;
    } else if (word == QLatin1String("blackhole")) {
        setting.mode = RelayMode::BlackHole;
    } else if (word == QLatin1String("silent-reads")) {
        setting.mode = RelayMode::SilentReads;
    } else if (word == QLatin1String("refuse-unread")) {
        setting.mode = RelayMode::RefuseUnread;
    } else if (word == QLatin1String("delay")) {
        setting.mode = RelayMode::Delay;
        if (words.size() > 1) {
            bool ok = false;
            const double seconds = words[1].toDouble(&ok);
            if (!ok || seconds < 0)
                return false;
            setting.delay = std::chrono::milliseconds(qint64(seconds * 1000));
        }
    } else {
        return false;
    }
    return true;
}

// One connection of the client, and the relay's own to the service.
struct ServiceRelay::Link {
    QPointer<QTcpSocket> client;
    QPointer<QTcpSocket> upstream;
    QByteArray pending;
    // What goes to the service once its connection is up.
    QByteArray outgoing;
    // When the last part of an answer leaves: a later part never overtakes it.
    std::chrono::steady_clock::time_point releasedAt{};
};

ServiceRelay::ServiceRelay(QUrl upstream, QObject* parent)
    : QObject(parent)
    , upstream_(std::move(upstream))
    , server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, [this] { accept(); });
}

ServiceRelay::~ServiceRelay() {
    for (const auto& link : std::vector<std::shared_ptr<Link>>(links_))
        drop(link);
}

quint16 ServiceRelay::listen(quint16 port) {
    if (!server_->listen(QHostAddress::LocalHost, port))
        return 0;
    return server_->serverPort();
}

QString ServiceRelay::baseUrl() const {
    const QString path = upstream_.path().isEmpty() ? QStringLiteral("/") : upstream_.path();
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_->serverPort()).arg(path);
}

void ServiceRelay::setMode(RelayMode mode, std::chrono::milliseconds delay) {
    if (mode == mode_ && delay == delay_)
        return;
    const auto passes = [](RelayMode m) { return m == RelayMode::Pass || m == RelayMode::Delay; };
    // From passing to passing at another pace, the exchanges under way go on: a request cut
    // half-answered would look like a service that broke off, not one that slowed down.
    const bool paceOnly = passes(mode_) && passes(mode);
    mode_ = mode;
    delay_ = delay;
    for (const auto& link : std::vector<std::shared_ptr<Link>>(links_))
        if (!paceOnly || !link->upstream)
            drop(link);
}

std::chrono::milliseconds ServiceRelay::answerDelay() const {
    return mode_ == RelayMode::Delay ? delay_ : std::chrono::milliseconds(0);
}

void ServiceRelay::accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        auto link = std::make_shared<Link>();
        link->client = socket;
        links_.push_back(link);
        const std::weak_ptr<Link> weak = link;
        connect(socket, &QTcpSocket::readyRead, this, [this, weak] {
            if (auto l = weak.lock())
                readClient(l);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, weak] {
            if (auto l = weak.lock())
                drop(l);
        });
    }
}

void ServiceRelay::readClient(const std::shared_ptr<Link>& link) {
    if (!link->client)
        return;
    link->pending += link->client->readAll();
    while (const qsizetype length = loopback::completeRequestLength(link->pending)) {
        QByteArray request = link->pending.left(length);
        link->pending.remove(0, length);
        handle(link, std::move(request));
    }
}

void ServiceRelay::handle(const std::shared_ptr<Link>& link, QByteArray request) {
    ++received_;
    switch (mode_) {
    case RelayMode::Pass:
    case RelayMode::Delay:
        forward(link, request);
        break;
    case RelayMode::Unavailable:
        link->client->write(unavailableAnswer());
        break;
    case RelayMode::BlackHole:
        ++held_;
        break;
    case RelayMode::SilentReads:
        // A change reaches the service and is answered; the read that follows it never is.
        if (request.startsWith("GET "))
            ++held_;
        else
            forward(link, request);
        break;
    case RelayMode::RefuseUnread: {
        const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
        const QByteArray method = first.value(0);
        const QByteArray path = first.value(1);
        if (path.startsWith("/auth") || path.startsWith("/health"))
            forward(link, request);
        else if (method == "GET" || method == "HEAD")
            link->client->write(unavailableAnswer());
        else
            link->client->write(refusalAnswer(path, request));
        break;
    }
    }
}

void ServiceRelay::forward(const std::shared_ptr<Link>& link, const QByteArray& request) {
    if (!link->upstream) {
        auto* upstream = new QTcpSocket(this);
        link->upstream = upstream;
        const std::weak_ptr<Link> weak = link;
        connect(upstream, &QTcpSocket::readyRead, this, [this, weak, upstream] {
            const QByteArray answer = upstream->readAll();
            auto l = weak.lock();
            if (!l || !l->client)
                return;
            const auto now = std::chrono::steady_clock::now();
            l->releasedAt = std::max(now + answerDelay(), l->releasedAt);
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(l->releasedAt - now);
            if (wait.count() <= 0) {
                l->client->write(answer);
                return;
            }
            QPointer<QTcpSocket> client = l->client;
            QTimer::singleShot(wait, client, [client, answer] {
                if (client)
                    client->write(answer);
            });
        });
        connect(upstream, &QTcpSocket::disconnected, this, [this, weak] {
            auto l = weak.lock();
            if (!l)
                return;
            // After the answers still on their way.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(l->releasedAt - std::chrono::steady_clock::now());
            QTimer::singleShot(std::max(left, std::chrono::milliseconds(0)), this, [this, weak] {
                if (auto later = weak.lock())
                    drop(later);
            });
        });
        connect(upstream, &QTcpSocket::connected, this, [weak, upstream] {
            if (auto l = weak.lock())
                upstream->write(std::exchange(l->outgoing, {}));
        });
        upstream->connectToHost(upstream_.host(), quint16(upstream_.port(80)));
    }
    if (link->upstream->state() == QAbstractSocket::ConnectedState)
        link->upstream->write(request);
    else
        link->outgoing += request;
}

void ServiceRelay::drop(const std::shared_ptr<Link>& link) {
    const auto found = std::find(links_.begin(), links_.end(), link);
    if (found == links_.end())
        return;
    links_.erase(found);
    if (QTcpSocket* upstream = link->upstream) {
        upstream->disconnect(this);
        upstream->abort();
        upstream->deleteLater();
    }
    if (QTcpSocket* client = link->client) {
        client->disconnect(this);
        client->abort();
        client->deleteLater();
    }
}

} // namespace korvane::relay
