#pragma once

// The stand-in web service: a real HTTP/1.1 server on 127.0.0.1 (a free port) whose answers a
// test scripts, with faults, and which records every request it receives.
//
//   test::StandInServer server;
//   server.on("GET", "/classes", test::Reply::json(200, nlohmann::ordered_json::array()));
//   server.once("POST", "/auth/refresh", test::Reply::json(401, {{"code", "UNAUTHORIZED"}}));
//   server.onPrefix("*", "/eleves/", test::Reply::json(200, {{"id", "e1"}}).after(50ms));
//   server.handle([](const test::RecordedRequest& r) -> std::optional<test::Reply> { ... });
//   ApiClient api(tokens, {.baseUrl = ApiBaseUrl::check(server.baseUrl()), ...});
//   ... run the code under test (test::run(task)) ...
//   server.requests(), server.requestsTo("POST", "/auth/refresh"), server.count("GET", "/x")
//
// Matching: `once` answers are used first, oldest first, and each only once; then the other
// rules, the most recently added first. A method of "*" matches any. Unmatched requests get
// 404 {"message": "Aucune réponse prévue pour <METHOD> <path>"}.
// Faults: Reply::noAnswer() (keeps the connection open, never answers: the client's time-out
// fires), Reply::dropConnection() (closes the connection without answering; Qt's network layer
// may send an idempotent request a second time, so use `once` and expect up to two records),
// Reply::malformedJson() (announced as JSON, not JSON), and .after(delay) on any reply.
// Paths are matched and recorded as sent, percent-encoding included ("/eleves/a%2Fb").

#include <QByteArray>
#include <QString>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvane::test {

struct RecordedRequest {
    QString method; // upper case
    QString path;   // as sent, without the query
    QString query;  // as sent, without "?"
    QUrlQuery queryItems;
    std::vector<std::pair<QString, QString>> headers; // names as sent
    QByteArray body;

    // The value of a header, the name compared without regard to case.
    std::optional<QString> header(const QString& name) const;
    bool hasHeader(const QString& name) const { return header(name).has_value(); }
    // The body parsed as JSON (discarded value when it is not JSON).
    nlohmann::ordered_json json() const;
};

// Holds answers back until the test releases them: the request is received and recorded, its
// answer leaves only at release(), so a test decides when a slow web service answers without
// sleeping.
//
//   auto gate = std::make_shared<test::AnswerGate>();
//   server.on("GET", "/eleves", test::Reply::json(200, list).heldBy(gate));
//   ... the code under test goes on without the answer ...
//   gate->release();
class AnswerGate {
public:
    // Sends every held answer, in arrival order; later answers through this gate leave at once.
    void release();
    bool released() const { return released_; }
    // Answers waiting for release().
    int waiting() const { return int(held_.size()); }
    void hold(std::function<void()> send);

private:
    bool released_ = false;
    std::vector<std::function<void()>> held_;
};

struct Reply {
    enum class Fault { None, NoAnswer, DropConnection };

    int status = 200;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::chrono::milliseconds delay{0};
    Fault fault = Fault::None;
    std::shared_ptr<AnswerGate> gate;

    static Reply json(int status, const nlohmann::ordered_json& body);
    static Reply json(const nlohmann::ordered_json& body) { return json(200, body); }
    static Reply text(int status, QByteArray body, QByteArray contentType = "text/plain; charset=utf-8");
    // A status with no body at all.
    static Reply empty(int status = 204);
    static Reply malformedJson(int status = 200);
    static Reply noAnswer();
    static Reply dropConnection();

    Reply after(std::chrono::milliseconds wait) const;
    // Sent only once `gate` is released.
    Reply heldBy(std::shared_ptr<AnswerGate> gate) const;
    Reply withHeader(QByteArray name, QByteArray value) const;
};

class StandInServer {
public:
    using Handler = std::function<std::optional<Reply>(const RecordedRequest&)>;

    StandInServer();
    ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    quint16 port() const;
    // "http://127.0.0.1:<port>" followed by `prefix` ("/" by default).
    QString baseUrl(const QString& prefix = QStringLiteral("/")) const;

    // Every request of `method` to exactly `path`.
    void on(const QString& method, const QString& path, Reply reply);
    // Every request of `method` whose path starts with `prefix`.
    void onPrefix(const QString& method, const QString& prefix, Reply reply);
    // The next request of `method` to `path` only.
    void once(const QString& method, const QString& path, Reply reply);
    // A callback that may answer any request; returning nothing passes it on to older rules.
    void handle(Handler handler);
    // Every "/sync/push" answered with a success for each of its operations.
    void applyEveryPush();
    // Forgets every rule.
    void clearRules();

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const QString& method, const QString& path) const;
    int count(const QString& method, const QString& path) const;
    void clearRequests();
    // Spins the event loop until at least `n` requests arrived; false after `maxMs`.
    bool waitForRequests(int n, int maxMs = 5000) const;

    // Stops listening and drops open connections; the port is then closed.
    void close();

private:
    struct State;
    class Server;
    std::shared_ptr<State> state_;
    std::unique_ptr<Server> server_;
};

} // namespace korvane::test
