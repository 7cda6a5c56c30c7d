// Calls of work that is over: a provider's build disposed while its requests run (its page gone,
// a sign-out), and a request whose network manager is destroyed before the answer.

#include "http_fixture.h"

#include "framework/async/settle.h"
#include "framework/state/provider.h"

#include <QNetworkAccessManager>

using namespace korvane;
using namespace korvane::test;

namespace {

class CallsOfEndedWork : public ApiFixture {};

// Reads each path in turn and goes on past a failed read, as a report card reads the grades of
// each of its subjects.
QCoro::Task<int> readEach(std::shared_ptr<ApiClient> api, QStringList paths) {
    int read = 0;
    for (const QString& path : paths) {
        auto call = async::settle(api->client().get(path));
        const async::Settled<http::Response> fin = co_await std::move(call);
        if (!fin.error)
            ++read;
    }
    co_return read;
}

} // namespace

TEST_F(CallsOfEndedWork, ADisposedBuildsRequestIsAbortedAndItsLaterOnesAreNotSent) {
    auto gate = std::make_shared<AnswerGate>();
    server.on("GET", "/notes/1", Reply::json(200, Json::object()).heldBy(gate));
    server.on("GET", "/notes/2", Reply::json(200, Json::object()));
    std::shared_ptr<ApiClient> shared = std::move(api);
    state::FutureProvider<int> grades(
        [shared](state::Ref&) { return readEach(shared, {"/notes/1", "/notes/2", "/notes/2"}); },
        state::Lifetime::AutoDispose);
    state::ProviderScope scope;
    {
        // The page that shows them, then leaves.
        auto shown = scope.listen(grades, [](const state::AsyncValue<int>&) {});
        ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/notes/1") == 1; }));
    }
    ASSERT_TRUE(spinUntil([&] { return scope.pendingTasks() == 0; }, 2000)) << "the read still waits";
    gate->release();
    drainEvents();
    EXPECT_EQ(server.count("GET", "/notes/2"), 0);
}

TEST_F(CallsOfEndedWork, ARequestWhoseNetworkManagerGoesFirstEndsCancelled) {
    server.on("GET", "/classes", Reply::noAnswer());
    auto network = std::make_unique<QNetworkAccessManager>();
    http::HttpClient client(http::ClientOptions{.baseUrl = server.baseUrl()}, network.get());
    auto call = start(client.get(QStringLiteral("/classes")));
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/classes") == 1; }));
    network.reset();
    ASSERT_TRUE(call.done()) << "the request never ends";
    try {
        call.value();
        ADD_FAILURE() << "the request succeeded";
    } catch (const http::HttpError& e) {
        EXPECT_EQ(e.kind(), http::ErrorKind::Cancelled);
    }
}
