// Calls of work that is over: a provider's build disposed while its requests run (its page gone,
// a sign-out), and a request whose network manager is destroyed before the answer.

#include "http_fixture.h"

#include "framework/async/settle.h"
#include "framework/sql/database.h"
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

// Reads the store, then fetches, as a report card brings grades into the store between its calls.
QCoro::Task<int> storeThenFetch(std::shared_ptr<sql::Database> db, std::shared_ptr<ApiClient> api) {
    auto job = db->execute(QStringLiteral("SELECT 1"));
    co_await std::move(job);
    auto call = api->client().get(QStringLiteral("/notes/2"));
    co_await std::move(call);
    co_return 1;
}

// Who is signed in, changed from outside.
class SignedInAccount : public state::Notifier<int> {
public:
    int build() override { return 1; }
    void set(int v) { setState(v); }
};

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

TEST_F(CallsOfEndedWork, WorkPausedOnTheStoreSendsNothingOnceItsBuildIsReplaced) {
    server.on("GET", "/notes/2", Reply::json(200, Json::object()));
    auto db = std::make_shared<sql::Database>(
        sql::DatabaseOptions{.filePath = [d = dir.path()] { return d + QStringLiteral("/store.sqlite"); }});
    std::shared_ptr<ApiClient> shared = std::move(api);
    state::NotifierProvider<SignedInAccount> account;
    state::FutureProvider<int> grades([&account, db, shared](state::Ref& ref) {
        ref.watch(account);
        return storeThenFetch(db, shared);
    });
    state::ProviderScope scope;
    auto shown = scope.listen(grades, [](const state::AsyncValue<int>&) {});
    // Another account before the store answers: the first build is replaced at once.
    scope.read(account.notifier()).set(2);
    ASSERT_TRUE(spinUntil([&] { return scope.pendingTasks() == 0; }));
    drainEvents();
    EXPECT_EQ(server.count("GET", "/notes/2"), 1);
}
