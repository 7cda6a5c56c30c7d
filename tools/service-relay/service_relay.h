#pragma once

// A relay on 127.0.0.1 in front of a web service, for walks and tests of the client when the
// service is slow or out of reach: it passes every request on, delays every answer, answers 503
// itself, or keeps every request without an answer (a black hole), as told.
//
//   ServiceRelay relay(QUrl(demo.baseUrl()));
//   relay.listen();                                  // the client's base address: relay.baseUrl()
//   relay.setMode(RelayMode::BlackHole);             // open connections drop; nothing is answered
//   relay.setMode(RelayMode::Delay, 20s);            // every answer leaves 20 s after it came

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace korvane::relay {

enum class RelayMode {
    Pass,        // every request goes to the service, every answer back at once
    Delay,       // every answer of the service comes back after the relay's delay
    Unavailable, // every request gets "503 Service Unavailable" from the relay itself
    BlackHole,   // every request is read and kept; nothing ever comes back
    SilentReads, // a GET is kept without an answer; every other request passes
    // Every change is refused in the service's stead (a push change by change), every read but
    // the sign-in's and the health check's is answered 503: a service that refuses what it is
    // sent and whose copy cannot be read.
    RefuseUnread,
};

// "pass", "delay", "503", "blackhole", "silent-reads", "refuse-unread".
QString modeName(RelayMode mode);
// The mode a control line names ("pass", "delay 20" for 20 s, "503", "blackhole", "silent-reads",
// "refuse-unread"), with its delay.
struct RelaySetting {
    RelayMode mode = RelayMode::Pass;
    std::chrono::milliseconds delay{20'000};
};
bool parseSetting(const QString& line, RelaySetting& setting);

class ServiceRelay : public QObject {
public:
    explicit ServiceRelay(QUrl upstream, QObject* parent = nullptr);
    ~ServiceRelay() override;

    // Listens on 127.0.0.1 (port 0: a free one); the port, or 0 when it cannot.
    quint16 listen(quint16 port = 0);
    // "http://127.0.0.1:<port>" followed by the upstream address's path.
    QString baseUrl() const;

    // From now on; when it changes, the connections open so far are dropped, so that each request
    // sent after the change meets the new mode; between passing and delaying, they stay and each
    // answer that comes from then on meets the new pace.
    void setMode(RelayMode mode, std::chrono::milliseconds delay = std::chrono::seconds(20));
    void apply(const RelaySetting& setting) { setMode(setting.mode, setting.delay); }
    RelayMode mode() const { return mode_; }

    // Requests read so far, whatever became of them.
    int received() const { return received_; }
    // Requests kept without an answer (the black hole, the silent reads).
    int held() const { return held_; }

private:
    struct Link;
    void accept();
    void readClient(const std::shared_ptr<Link>& link);
    void handle(const std::shared_ptr<Link>& link, QByteArray request);
    void forward(const std::shared_ptr<Link>& link, const QByteArray& request);
    void drop(const std::shared_ptr<Link>& link);
    std::chrono::milliseconds answerDelay() const;

    QUrl upstream_;
    QTcpServer* server_;
    RelayMode mode_ = RelayMode::Pass;
    std::chrono::milliseconds delay_{20'000};
    std::vector<std::shared_ptr<Link>> links_;
    int received_ = 0;
    int held_ = 0;
};

} // namespace korvane::relay
