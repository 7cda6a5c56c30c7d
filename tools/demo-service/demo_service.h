#pragma once

#include "demo-service/demo_http.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace korvane::demo {

class DemoSchool;

struct DemoServiceOptions {
    // The service's clock (UTC); tests move it to let tokens expire.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    std::chrono::seconds accessTtl{900};
    std::chrono::seconds refreshTtl{7 * 24 * 3600};
    // Empty: a random key for this run.
    QByteArray signingKey{};
    // One line per request on stderr: method, path, status and the signed-in caller's e-mail
    // (never a body, a query or a token).
    bool logRequests = false;
    // Told of each request as it is answered (method, path, status, the caller's e-mail or
    // nothing): tests count what reached the service, and for whom, this way.
    std::function<void(const QString& method, const QString& path, int status, const QString& account)>
        onRequest{};
};

// The demonstration web service on 127.0.0.1, answering the operations of the built parts of
// the client from its demonstration school in memory. Anything it does not know gets 404 with
// the service's error body.
class DemoService {
public:
    explicit DemoService(DemoServiceOptions options = {});
    ~DemoService();
    DemoService(const DemoService&) = delete;
    DemoService& operator=(const DemoService&) = delete;

    // Listens on 127.0.0.1 only; port 0 picks a free one. The port, or 0 when it cannot listen.
    quint16 listen(quint16 port = 0);
    // Stops answering, as a service whose process ended: the port closes and open connections
    // drop. The school stays as it is for the next listen (on port() to be found again).
    void stop();
    quint16 port() const { return port_; }
    // "http://127.0.0.1:<port>/".
    QString baseUrl() const;

    DemoSchool& school();

private:
    struct State;
    class Server;
    std::shared_ptr<State> state_;
    std::unique_ptr<Server> server_;
    quint16 port_ = 0;
};

} // namespace korvane::demo
