/*
 * Answers HTTP requests on a loopback port with replies the test has set, and records what
 * arrives. A request is first recorded, then matched in State::answer(): one-time rules in the
 * order added, then lasting rules from newest to oldest, then a 404. The chosen reply leaves
 * through a timer, after its delay and, if it has a gate, once that is released. Rules and records
 * sit in a State shared with the inner server, so they can still be read after close(). The server
 * works from the event loop, so a test has to keep that loop turning.
 */
#include "support/stand_in_server.h"

#include <utility>

#include "loopback-http/method_name.h"
#include "support/async_test.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <stdexcept>

namespace korvane::test {

std::optional<QString> RecordedRequest::header(const QString& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// A body that is not JSON, an empty one included, gives a discarded value instead of an exception.
nlohmann::ordered_json RecordedRequest::json() const {
    return nlohmann::ordered_json::parse(body.constBegin(), body.constEnd(), nullptr, false);
}

Reply Reply::json(int status, const nlohmann::ordered_json& body) {
    Reply r;
    r.status = status;
    r.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    r.body = QByteArray::fromStdString(body.dump());
    return r;
}

Reply Reply::text(int status, QByteArray body, QByteArray contentType) {
    Reply r;
    r.status = status;
    r.headers = {{"Content-Type", std::move(contentType)}};
    r.body = std::move(body);
    return r;
}

Reply Reply::empty(int status) {
    Reply r;
    r.status = status;
    return r;
}

Reply Reply::malformedJson(int status) {
    Reply r;
    r.status = status;
    r.headers = {{"Content-Type", "application/json"}};
    // Cut after a colon: the transfer itself succeeds, as the length sent matches, and parsing is
    // what fails.
    r.body = R"({"tokens": {"accessToken": )";
    return r;
}

// The connection stays open without a byte sent, so the client ends on its own timeout.
Reply Reply::noAnswer() {
    Reply r;
    r.fault = Fault::NoAnswer;
    return r;
}

Reply Reply::dropConnection() {
    Reply r;
    r.fault = Fault::DropConnection;
    return r;
}

// Works on a copy, so one reply can serve as the base for several. With a gate, the wait starts at
// release.
Reply Reply::after(std::chrono::milliseconds wait) const {
    Reply r = *this;
    r.delay = wait;
    return r;
}

Reply Reply::heldBy(std::shared_ptr<AnswerGate> gate) const {
    Reply r = *this;
    r.gate = std::move(gate);
    return r;
}

void AnswerGate::release() {
    // Set before the loop so that a hold() made during it sends at once. Emptying the list first
    // keeps a second release() from sending the same answers again.
    released_ = true;
    for (auto& send : std::exchange(held_, {}))
        send();
}

void AnswerGate::hold(std::function<void()> send) {
    if (released_)
        send();
    else
        held_.push_back(std::move(send));
}

Reply Reply::withHeader(QByteArray name, QByteArray value) const {
    Reply r = *this;
    r.headers.emplace_back(std::move(name), std::move(value));
    return r;
}

namespace {

// Holds either a reply or a handler; answer() does not consult matches() for a handler.
struct Rule {
    QString method;
    QString path;
    bool prefix = false;
    std::optional<Reply> reply;
    StandInServer::Handler handler;

    bool matches(const RecordedRequest& r) const {
        if (method != QLatin1String("*") && method.compare(r.method, Qt::CaseInsensitive) != 0)
            return false;
        // The prefix is compared as plain text: "/notes" also takes "/notes-2".
        return prefix ? r.path.startsWith(path) : r.path == path;
    }
};

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// The length counts bytes: "é" in UTF-8 adds 2. It is added here, so replies should not set it
// themselves.
QByteArray serialise(const Reply& reply) {
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
    out += reply.body;
    return out;
}

} // namespace

struct StandInServer::State {
    std::deque<Rule> onceRules;
    std::vector<Rule> rules;
    std::vector<RecordedRequest> records;
    quint16 port = 0;

    Reply answer(const RecordedRequest& request) {
        for (auto it = onceRules.begin(); it != onceRules.end(); ++it) {
            if (it->matches(request)) {
                // Copied out before erase() destroys the rule.
                Reply reply = *it->reply;
                onceRules.erase(it);
                return reply;
            }
        }
        for (auto it = rules.rbegin(); it != rules.rend(); ++it) {
            if (it->handler) {
                // A handler that returns nothing passes the request on to older rules.
                if (auto reply = it->handler(request))
                    return *reply;
            } else if (it->matches(request)) {
                return *it->reply;
            }
        }
        const QString message =
            QStringLiteral("Aucune réponse prévue pour %1 %2").arg(request.method, request.path);
        return Reply::json(404, {{"message", message.toStdString()}});
    }
};

class StandInServer::Server : public QAbstractHttpServer {
public:
    explicit Server(std::shared_ptr<State> state)
        : state_(std::move(state)) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        RecordedRequest record;
        record.method = loopback::methodName(request.method());
        // Stays percent-encoded and without the query: a rule for "/eleves" also answers
        // "/eleves?page=2".
        record.path = request.url().path(QUrl::FullyEncoded);
        record.query = request.url().query(QUrl::FullyEncoded);
        record.queryItems = request.query();
        for (const auto& [name, value] : request.headers())
            record.headers.emplace_back(QString::fromLatin1(name), QString::fromLatin1(value));
        record.body = request.body();
        // Recorded before an answer is chosen, so requests left unanswered or dropped count too.
        state_->records.push_back(record);

        const Reply reply = state_->answer(record);
        // Returning true tells Qt the request is dealt with, though nothing is written.
        if (reply.fault == Reply::Fault::NoAnswer)
            return true;
        // Turns null if the socket is deleted while the answer waits at the gate or on the timer.
        QPointer<QTcpSocket> target(socket);
        // Answers always leave from the event loop, never from inside the parser's call.
        auto send = [target, reply] {
            if (!target)
                return;
            QTimer::singleShot(reply.delay, target.data(), [target, reply] {
                if (!target)
                    return;
                if (reply.fault == Reply::Fault::DropConnection)
                    target->abort();
                else
                    target->write(serialise(reply));
            });
        };
        if (reply.gate)
            reply.gate->hold(std::move(send));
        else
            send();
        return true;
    }

    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

private:
    std::shared_ptr<State> state_;
};

StandInServer::StandInServer()
    : state_(std::make_shared<State>())
    , server_(std::make_unique<Server>(state_)) {
    // Port 0 asks for a free one, and listen() gives 0 on failure. The number is kept in State, so
    // port() still works after close().
    state_->port = server_->listen(QHostAddress::LocalHost, 0);
    if (state_->port == 0)
        throw std::runtime_error("stand-in server: cannot listen on 127.0.0.1");
}

StandInServer::~StandInServer() = default;

quint16 StandInServer::port() const {
    return state_->port;
}

QString StandInServer::baseUrl(const QString& prefix) const {
    return QStringLiteral("http://127.0.0.1:%1").arg(state_->port) + prefix;
}

void StandInServer::on(const QString& method, const QString& path, Reply reply) {
    state_->rules.push_back({method, path, false, std::move(reply), {}});
}

void StandInServer::onPrefix(const QString& method, const QString& prefix, Reply reply) {
    state_->rules.push_back({method, prefix, true, std::move(reply), {}});
}

// With two for the same path, the first added answers the first request and the second the next;
// then the lasting rules apply.
void StandInServer::once(const QString& method, const QString& path, Reply reply) {
    state_->onceRules.push_back({method, path, false, std::move(reply), {}});
}

void StandInServer::handle(Handler handler) {
    state_->rules.push_back({QStringLiteral("*"), QString(), true, std::nullopt, std::move(handler)});
}

// Handlers go too, such as that of applyEveryPush(); the records stay.
void StandInServer::clearRules() {
    state_->rules.clear();
    state_->onceRules.clear();
}

std::vector<RecordedRequest> StandInServer::requests() const {
    return state_->records;
}

std::vector<RecordedRequest> StandInServer::requestsTo(const QString& method, const QString& path) const {
    std::vector<RecordedRequest> out;
    for (const auto& r : state_->records) {
        if (r.method.compare(method, Qt::CaseInsensitive) == 0 && r.path == path)
            out.push_back(r);
    }
    return out;
}

int StandInServer::count(const QString& method, const QString& path) const {
    return int(requestsTo(method, path).size());
}

void StandInServer::clearRequests() {
    state_->records.clear();
}

// `n` is the total since the last clearRequests(), not the number of new ones: with 2 recorded,
// asking for 3 waits for one more.
bool StandInServer::waitForRequests(int n, int maxMs) const {
    return spinUntil([&] { return int(state_->records.size()) >= n; }, maxMs);
}

void StandInServer::close() {
    server_.reset();
}

// As a lasting rule it yields to once() and to matching rules added later, which lets a test fail
// one push first.
void StandInServer::applyEveryPush() {
    handle([](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.method != "POST" || r.path != "/sync/push")
            return std::nullopt;
        auto results = nlohmann::ordered_json::array();
        const auto body = r.json();
        // Each operation gets its own localOpId back. The body must hold "operations".
        for (const auto& op : body["operations"])
            results.push_back({{"localOpId", op["localOpId"]}, {"status", "success"}});
        return Reply::json(200, {{"results", results}});
    });
}

} // namespace korvane::test
