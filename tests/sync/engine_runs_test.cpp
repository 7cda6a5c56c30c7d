// Runs of the engine: offline, overlapping, the pull, the timer and reconnection, rows left
// behind by a killed process, disposal, and the run of an account refused the school's records.
#include "core/auth/session_providers.h"
#include "core/core_providers.h"
#include "core/sync/sync_providers.h"
#include "framework/async/settle.h"
#include "framework/async/task_count.h"
#include "framework/http/user_retry.h"
#include "framework/log/logger.h"
#include "framework/state/provider_scope.h"
#include "support/raw_sqlite.h"
#include "support/read_refusals.h"

#include "sync_fixture.h"

using namespace korvane;
using namespace korvane::test;
using K = ConnectivityKind;

namespace {
const std::vector<SyncStatus> kRunCompleted{SyncStatus::syncing, SyncStatus::idle};
}

class EngineRuns : public SyncFixture {
protected:
    // The engine's providers as the session builds them, for `reader`.
    std::unique_ptr<state::ProviderScope> sessionScope(RecordReader reader) {
        return std::make_unique<state::ProviderScope>(std::vector<state::Override>{
            apiClientProvider.overrideWithValue(api),
            connectivityServiceProvider.overrideWithValue(connectivityService),
            databaseProvider.overrideWithValue(database),
            syncScopeIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("e1"))),
            recordReaderProvider.overrideWithValue(std::move(reader))});
    }

    // The engine of `id` of establishment e1 as a sign-in builds it in `scope` (the former
    // account's engine and scope gone first), once the run a sign-in starts for the account's own
    // waiting changes has ended.
    std::shared_ptr<SyncEngine> signedIn(const char* id, std::unique_ptr<state::ProviderScope>& scope) {
        storeSession(tokenFor(id));
        scope.reset();
        scope = sessionScope(
            RecordReader{.userId = QString::fromLatin1(id), .etablissementId = QStringLiteral("e1")});
        auto engine = scope->read(syncEngineProvider);
        async::settleWithin([] { return async::detachedTasks().running() == 0; }, std::chrono::seconds(5));
        drainEvents();
        return engine;
    }

    // Pull requests sent for `scope` (its "etablissementId").
    int pullsOf(const QString& scope) const {
        int n = 0;
        for (const auto& r : server.requestsTo("GET", "/sync/changes"))
            n += r.queryItems.queryItemValue(QStringLiteral("etablissementId")) == scope;
        return n;
    }
};

TEST_F(EngineRuns, WithNoInterfaceUpARunPublishesOfflineOnceAndTouchesNothing) {
    const qint64 id = enqueue(QStringLiteral("el-1"));
    source->kinds = {K::none};
    auto& e = engine();
    // After the engine's start-up (the interrupted rows, then the unsettled refusals: two jobs).
    ASSERT_TRUE(async::settleWithin([] { return async::detachedTasks().running() == 0; },
                                    std::chrono::seconds(5)));
    run(database->execute(QStringLiteral("SELECT 1")));
    const qint64 statements = database->statementCount();

    EXPECT_EQ(run(e.synchronize()), SyncReport::empty);
    drainEvents();
    EXPECT_EQ(statusesOf(), std::vector<SyncStatus>{SyncStatus::offline});
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(database->statementCount(), statements);
    EXPECT_EQ(storedById()[id].status, "pending");
    EXPECT_FALSE(e.isBusy());
}

TEST_F(EngineRuns, ARunAskedForDuringARunGivesTheEmptyReportAndPublishesNothing) {
    enqueue(QStringLiteral("el-1"));
    applyEverything();
    auto& e = engine();

    // While the first run waits for the connectivity check...
    source->hold();
    auto first = e.synchronize();
    ASSERT_EQ(source->waiting(), 1u);
    log::ScopedLogCapture logs;
    EXPECT_EQ(run(e.synchronize()), SyncReport::empty);
    source->report({K::wifi}); // a reconnection during a run starts nothing either
    EXPECT_EQ(source->questions, 1);
    source->release();
    EXPECT_EQ(run(std::move(first)).pushedCount, 1);
    EXPECT_EQ(logs.entries().front().level, log::Level::Warning);

    // ...and while it waits for the web service.
    enqueue(QStringLiteral("el-2"));
    server.clearRules();
    server.on("GET", "/sync/changes", Reply::json(200, Json::object()));
    server.on("POST", "/sync/push", Reply::json(200, {{"results", Json::array()}}).after(100ms));
    auto second = e.synchronize();
    ASSERT_TRUE(server.waitForRequests(3));
    EXPECT_EQ(run(e.synchronize()), SyncReport::empty);
    source->report({K::none}); // published at once; the run goes on to its own end
    EXPECT_EQ(run(std::move(second)).failedCount, 1);

    EXPECT_EQ(pushes().size(), 2u);
    drainEvents();
    EXPECT_EQ(statusesOf(),
              (std::vector<SyncStatus>{SyncStatus::syncing, SyncStatus::idle, SyncStatus::syncing,
                                       SyncStatus::offline, SyncStatus::idle}));
}

TEST_F(EngineRuns, ThePullAsksSinceTheLastCompletedRunForTheScopeAndCountsTheListedRecords) {
    server.clearRules();
    server.on("GET", "/sync/changes",
              Reply::json(200, {{"eleves", {1, 2, 3}},
                                {"classes", Json::array()},
                                {"notes", {{{"id", "n1"}}}},
                                {"paiements", {{"id", "p1"}}}, // not a list: ignored
                                {"inconnus", {1, 2}},
                                {"matieresClasses", {1, 2}}}));
    log::ScopedLogCapture logs;
    auto& e = engine(QStringLiteral("e1"));
    const SyncReport first = run(e.synchronize());
    EXPECT_EQ(first.pulledCount, 6);
    EXPECT_EQ(first.pushedCount + first.failedCount + first.conflictCount, 0);
    EXPECT_TRUE(server.requestsTo("POST", "/sync/push").empty());
    EXPECT_TRUE(logs.messages().contains(QStringLiteral("Pull : 6 entités modifiées depuis (jamais)")));

    clock.advanceMs(60'000);
    server.clearRules();
    server.on("GET", "/sync/changes", Reply::empty(204));
    EXPECT_EQ(run(e.synchronize()).pulledCount, 0);
    // A failed pull counts nothing, and the run, which has not seen what changed, fails with its
    // reason.
    server.on("GET", "/sync/changes", Reply::json(500, {{"message", "Panne"}}));
    EXPECT_EQ(run(e.synchronize()).pulledCount, 0);
    EXPECT_TRUE(logs.messages().contains(QStringLiteral("Pull /sync/changes échoué : Panne")));
    EXPECT_EQ(e.lastFailure(), QStringLiteral("Panne"));

    const auto pulls = server.requestsTo("GET", "/sync/changes");
    ASSERT_EQ(pulls.size(), 3u);
    EXPECT_EQ(pulls[0].query, "etablissementId=e1");
    // The last success, in whole seconds, as local time with ".000".
    const QString firstSuccess = QDateTime(QDate(2025, 3, 1), QTime(8, 15, 30), Qt::UTC)
                                     .toLocalTime()
                                     .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.000"));
    const QString secondSuccess = QDateTime(QDate(2025, 3, 1), QTime(8, 16, 30), Qt::UTC)
                                      .toLocalTime()
                                      .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.000"));
    EXPECT_EQ(pulls[1].queryItems.queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded), firstSuccess);
    EXPECT_EQ(pulls[1].queryItems.queryItems().front().first, "since");
    EXPECT_EQ(pulls[1].queryItems.queryItemValue(QStringLiteral("etablissementId")), "e1");
    EXPECT_EQ(pulls[2].queryItems.queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded), secondSuccess);

    const auto meta = run(metadata.findByScope(QStringLiteral("e1")));
    EXPECT_EQ(meta->successCount(), 2);
    EXPECT_EQ(meta->failureCount(), 1);
    EXPECT_EQ(meta->lastError(), QStringLiteral("Panne"));
    drainEvents();
    EXPECT_EQ(statusesOf().size(), 6u);
    EXPECT_EQ(statusesOf().back(), SyncStatus::error);

    // The "global" scope never names an establishment, and keeps counters of its own.
    server.on("GET", "/sync/changes", Reply::json(200, Json::object()));
    run(engine(QStringLiteral("global")).synchronize());
    const auto global = server.requestsTo("GET", "/sync/changes").back();
    EXPECT_TRUE(global.query.isEmpty()) << global.query.toStdString();
    EXPECT_EQ(run(metadata.findByScope(QStringLiteral("global")))->successCount(), 1);
}

// The button's run does not stop at the platform's "no interface up", which may lag behind the
// network: it asks the service first, on a probe of its own, and says what the service answered.
// Answered, the run goes as any run (an error with its reason when its requests then fail); left
// unanswered, it ends offline with nothing sent or failed. It cuts no request on its way.
TEST_F(EngineRuns, APressAsksTheServiceWhateverThePlatformReports) {
    const qint64 sent = enqueue(QStringLiteral("el-1"));
    applyEverything();
    source->kinds = {K::none};
    auto& e = engine();
    auto gate = std::make_shared<AnswerGate>();
    server.on("GET", "/en-route", Reply::json(200, Json::object()).heldBy(gate));
    auto enRoute = start(api->client().get(QStringLiteral("/en-route")));
    ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
    e.synchronizeNow();
    ASSERT_TRUE(spinUntil([&] { return statusesOf().size() == 2 && !e.isBusy(); }));
    EXPECT_EQ(statusesOf(), kRunCompleted);
    EXPECT_FALSE(storedById().count(sent));
    EXPECT_EQ(server.count("GET", "/health"), 1);
    EXPECT_EQ(server.count("GET", "/sync/changes"), 1);
    gate->release();
    ASSERT_TRUE(spinUntil([&] { return enRoute.done(); }));
    EXPECT_EQ(enRoute.value().statusCode, 200);

    struct Case {
        const char* name;
        ConnectivityKinds kinds;
        bool serviceAnswersTheQuestion;
        SyncStatus status;
    };
    const Case cases[] = {
        {"no interface up, nothing answers", {K::none}, false, SyncStatus::offline},
        {"no interface up, the question answered, the run's requests not", {K::none}, true, SyncStatus::error},
        {"an interface up, the run's requests unanswered", {K::wifi}, true, SyncStatus::error},
    };
    int n = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        statusesOf().clear();
        const qint64 id = enqueue(QStringLiteral("el-") + QString::number(n++));
        server.clearRules();
        server.on("POST", "/sync/push", Reply::dropConnection());
        server.on("GET", "/sync/changes", Reply::dropConnection());
        if (!c.serviceAnswersTheQuestion)
            server.on("GET", "/health", Reply::dropConnection());
        source->kinds = c.kinds;
        const qint64 failuresBefore = run(metadata.findByScope(QStringLiteral("e1")))->failureCount();
        const int pushesBefore = server.count("POST", "/sync/push");
        e.synchronizeNow();
        const std::vector<SyncStatus> expected =
            c.status == SyncStatus::offline ? std::vector<SyncStatus>{SyncStatus::offline}
                                            : std::vector<SyncStatus>{SyncStatus::syncing, c.status};
        ASSERT_TRUE(spinUntil([&] { return statusesOf().size() == expected.size() && !e.isBusy(); }));
        EXPECT_EQ(statusesOf(), expected);
        EXPECT_EQ(e.lastStatus(), c.status);
        // Sent again by the next run; untouched when nothing was sent.
        EXPECT_EQ(storedById()[id].status, c.status == SyncStatus::offline ? "pending" : "failed");
        EXPECT_EQ(server.count("POST", "/sync/push") > pushesBefore, c.status != SyncStatus::offline);
        EXPECT_EQ(run(metadata.findByScope(QStringLiteral("e1")))->failureCount(),
                  failuresBefore + (c.status == SyncStatus::error ? 1 : 0));
        api->reach()->noteAnswered();
    }
}

// The service answering again after a spell without answers starts a run at once when the
// account's changes wait (a probe answered, any request answered, the network back), not at the
// next tick, whatever the platform reports of the interfaces: the answer says more. With nothing
// waiting, its return sends nothing.
TEST_F(EngineRuns, TheServicesReturnSendsWhatWaitsAtOnce) {
    applyEverything();
    std::unique_ptr<state::ProviderScope> scope;
    auto engine = signedIn("u1", scope);
    SyncEngine& e = *engine;
    SyncQueueDao own(*database, QStringLiteral("u1"));
    server.on("GET", "/health", Reply::json(200, {{"status", "ok"}}));
    server.on("GET", "/autre", Reply::json(200, Json::object()));
    struct Case {
        const char* name;
        bool outOfReach;
        std::function<void()> back;
        bool noInterfaceReported = false;
    };
    const Case cases[] = {
        {"a user's retry's probe answered", true, [] { http::userRetried(); }},
        {"a user's retry's probe answered, no interface reported up", true, [] { http::userRetried(); }, true},
        {"a request answered", false,
         [&] { static_cast<void>(run(async::settle(api->client().get(QStringLiteral("/autre"))))); }},
        {"the network back", true, [&] { source->setOnline(true); }},
    };
    int n = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = run(own.enqueue({.entityId = QStringLiteral("el-") + QString::number(n++),
                                           .entityType = QStringLiteral("eleve"),
                                           .operation = QStringLiteral("create"),
                                           .payload = QStringLiteral("{}")}));
        if (std::string(c.name) == "the network back")
            source->setOnline(false);
        source->kinds = c.noInterfaceReported ? std::vector<K>{K::none} : std::vector<K>{K::wifi};
        api->reach()->noteUnanswered(c.outOfReach);
        const int pushesBefore = server.count("POST", "/sync/push");
        drainEvents();
        EXPECT_EQ(server.count("POST", "/sync/push"), pushesBefore);
        c.back();
        ASSERT_TRUE(spinUntil([&] { return !storedById().count(id) && !e.isBusy(); }));
        EXPECT_EQ(server.count("POST", "/sync/push"), pushesBefore + 1);
        EXPECT_FALSE(api->reach()->unanswered());
        EXPECT_NE(e.lastStatus(), SyncStatus::offline);
    }
    source->kinds = {K::wifi};

    const int pullsBefore = server.count("GET", "/sync/changes");
    api->reach()->noteUnanswered();
    http::userRetried();
    ASSERT_TRUE(spinUntil([&] { return !api->reach()->unanswered(); }));
    drainEvents();
    async::settleWithin([] { return async::detachedTasks().running() == 0; }, std::chrono::seconds(5));
    EXPECT_EQ(server.count("GET", "/sync/changes"), pullsBefore);
}

// The service answering again while a run goes on (its push left unanswered began the spell, its
// pull ended it): as the run ends, the account's changes still waiting go at once, not at the next
// tick an hour later. A run so started that the service answered nothing starts no other.
TEST_F(EngineRuns, TheServicesReturnDuringARunSendsWhatStillWaitsAsItEnds) {
    struct Case {
        const char* name;
        int unavailablePushes;
        bool sent;
    };
    const Case cases[] = {{"the service takes the changes again", 1, true},
                          {"the service answers the reads only", 1000, false}};
    std::unique_ptr<state::ProviderScope> scope;
    auto engine = signedIn("u1", scope);
    SyncEngine& e = *engine;
    SyncQueueDao own(*database, QStringLiteral("u1"));
    const auto validate = [&own](const QString& payment) {
        return run(own.enqueue({.entityId = payment,
                                .entityType = QStringLiteral("paiement"),
                                .operation = QStringLiteral("update"),
                                .payload = QStringLiteral(R"({"statut":"valide"})")}));
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRules();
        server.clearRequests();
        server.on("GET", "/sync/changes", Reply::json(200, Json::object()));
        server.handle([left = std::make_shared<int>(c.unavailablePushes)](
                          const RecordedRequest& r) -> std::optional<Reply> {
            if (r.method != "POST" || r.path != "/sync/push")
                return std::nullopt;
            if ((*left)-- > 0)
                return Reply::json(503, {{"message", "Service indisponible"}});
            Json results = Json::array();
            const Json body = r.json();
            for (const auto& op : body["operations"])
                results.push_back({{"localOpId", op["localOpId"]}, {"status", "success"}});
            return Reply::json(200, {{"results", results}});
        });
        // A payment validated twice at the cash desk.
        const QString payment = QStringLiteral("pay-%1").arg(++n);
        const qint64 first = validate(payment);
        const qint64 second = validate(payment);

        run(e.synchronize());
        ASSERT_TRUE(async::settleWithin([] { return async::detachedTasks().running() == 0; },
                                        std::chrono::seconds(5)));
        drainEvents();
        EXPECT_FALSE(e.isBusy());
        EXPECT_FALSE(api->reach()->unanswered());
        EXPECT_EQ(server.count("GET", "/sync/changes"), 2) << "one run more, at once";
        if (c.sent) {
            EXPECT_EQ(pushes().size(), 3u);
            EXPECT_TRUE(stored().empty());
        } else {
            EXPECT_EQ(pushes().size(), 2u);
            const auto rows = storedById();
            EXPECT_EQ(rows.at(first).status, "failed");
            EXPECT_EQ(rows.at(second).status, "pending");
            run(database->execute(QStringLiteral("DELETE FROM sync_queue"), {}));
        }
    }
}

// Built at a sign-in with no interface up, the engine says so at once: the button shows "Hors
// ligne" before any run or connectivity event. Online it publishes nothing until a run.
TEST_F(EngineRuns, AnEngineBuiltOfflineSaysSoAtOnce) {
    std::unique_ptr<state::ProviderScope> scope;
    source->kinds = {K::none};
    auto offline = signedIn("u1", scope);
    EXPECT_EQ(offline->lastStatus(), SyncStatus::offline);
    EXPECT_TRUE(server.requests().empty());

    source->kinds = {K::wifi};
    auto online = signedIn("u2", scope);
    EXPECT_EQ(online->lastStatus(), SyncStatus::idle);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(EngineRuns, ThePeriodAndAReconnectionStartRunsAndDisposeStopsBoth) {
    auto& ticking = engine(QStringLiteral("e1"), 100ms);
    auto& witness = engine(QStringLiteral("w"), 100ms);
    auto& listening = engine(QStringLiteral("e2"));
    ticking.startPeriodicSync();
    drainEvents();
    EXPECT_EQ(pullsOf(QStringLiteral("e1")), 0); // the first run comes one period later
    ASSERT_TRUE(spinUntil([&] { return pullsOf(QStringLiteral("e1")) >= 2; }));
    EXPECT_EQ(pullsOf(QStringLiteral("w")), 0); // no timer before startPeriodicSync

    source->report({K::none});
    drainEvents();
    EXPECT_EQ(statusesOf(QStringLiteral("e2")), std::vector<SyncStatus>{SyncStatus::offline});
    source->report({K::wifi});
    ASSERT_TRUE(spinUntil([&] { return pullsOf(QStringLiteral("e2")) == 1; }));
    ASSERT_TRUE(spinUntil([&] { return statusesOf(QStringLiteral("e2")).size() == 3; }));
    EXPECT_EQ(statusesOf(QStringLiteral("e2")),
              (std::vector<SyncStatus>{SyncStatus::offline, SyncStatus::syncing, SyncStatus::idle}));

    run(ticking.dispose());
    run(listening.dispose());
    EXPECT_EQ(source->listeners(), 1); // the witness's
    // A run under way at disposal may still have its pull on the wire.
    ASSERT_TRUE(spinUntil([&] { return !ticking.isBusy() && !listening.isBusy(); }));
    const int tickedBefore = pullsOf(QStringLiteral("e1"));
    const int listenedBefore = pullsOf(QStringLiteral("e2"));
    source->report({K::wifi});
    witness.startPeriodicSync();
    // The witness runs on the same period: three of its runs leave time for several ticks.
    const int witnessBefore = pullsOf(QStringLiteral("w"));
    ASSERT_TRUE(spinUntil([&] { return pullsOf(QStringLiteral("w")) >= witnessBefore + 3; }));
    EXPECT_EQ(pullsOf(QStringLiteral("e1")), tickedBefore);
    EXPECT_EQ(pullsOf(QStringLiteral("e2")), listenedBefore);
    EXPECT_EQ(run(ticking.synchronize()), SyncReport::empty);
}

TEST_F(EngineRuns, RowsThatAKilledProcessLeftSyncingAreSentAgain) {
    const qint64 a = enqueue(QStringLiteral("el-1"));
    const qint64 b = enqueue(QStringLiteral("el-2"));
    const qint64 c = enqueue(QStringLiteral("el-3"));
    setStatus(a, "syncing");
    setStatus(b, "syncing");

    // Building the engine brings them back, before any run.
    auto& e = engine();
    run(database->execute(QStringLiteral("SELECT 1"))); // statements run in order: the engine's came first
    auto rows = storedById();
    for (qint64 id : {a, b}) {
        EXPECT_EQ(rows[id].status, "failed");
        EXPECT_EQ(rows[id].lastError, "Synchronisation interrompue");
        EXPECT_EQ(rows[id].retryCount, 1);
    }
    EXPECT_EQ(rows[c].status, "pending");
    EXPECT_TRUE(server.requests().empty());

    // A row left "syncing" while the engine lives (as by an ended run) is brought back by the next run.
    setStatus(c, "syncing");
    applyEverything();
    EXPECT_EQ(run(e.synchronize()).pushedCount, 3);
    EXPECT_EQ(opIds(pushes().at(0)),
              (std::vector<std::string>{"queue_" + std::to_string(a), "queue_" + std::to_string(b),
                                        "queue_" + std::to_string(c)}));
    EXPECT_TRUE(stored().empty());
}

TEST_F(EngineRuns, DisposingDuringAPushWritesItsAnswerThenStopsQuietly) {
    const qint64 applied = enqueue(QStringLiteral("el-1"));
    const qint64 refused = enqueue(QStringLiteral("el-2"));
    server.on("POST", "/sync/push",
              Reply::json(200, {{"results",
                                 {{{"localOpId", "queue_" + std::to_string(applied)}, {"status", "success"}},
                                  {{"localOpId", "queue_" + std::to_string(refused)},
                                   {"status", "failed"},
                                   {"error", "Échec serveur"}}}}})
                  .after(150ms));
    auto& e = engine(QStringLiteral("e1"));
    auto running = e.synchronize();
    ASSERT_TRUE(server.waitForRequests(1));
    run(e.dispose());
    EXPECT_TRUE(e.isDisposed());

    // The engine of the next scope, built meanwhile, leaves the rows of the push in flight alone.
    auto& next = engine(QStringLiteral("e2"));
    const SyncReport report = run(std::move(running));
    EXPECT_EQ(report.pushedCount, 1);
    EXPECT_EQ(report.failedCount, 1);
    auto rows = storedById();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[refused].status, "put_back");
    EXPECT_EQ(rows[refused].lastError, "Échec serveur");
    EXPECT_EQ(rows[refused].retryCount, 1);

    drainEvents();
    EXPECT_EQ(server.count("GET", "/sync/changes"), 0);
    EXPECT_EQ(statusesOf(QStringLiteral("e1")), std::vector<SyncStatus>{SyncStatus::syncing});
    EXPECT_FALSE(run(metadata.findByScope(QStringLiteral("e1"))).has_value());
    EXPECT_FALSE(e.isBusy());
    EXPECT_TRUE(statusesOf(QStringLiteral("e2")).empty());

    // The next scope's engine never sends the refused row again: it was settled when refused.
    server.clearRules();
    server.on("GET", "/sync/changes", Reply::json(200, Json::object()));
    applyEverything();
    EXPECT_EQ(run(next.synchronize()).pushedCount, 0);
    EXPECT_EQ(storedById().count(refused), 1u);
}

namespace {

// A queue row as the test compares it: everything a run could change.
std::string rowStateOf(const StoredRow& r) {
    return std::to_string(r.id) + " " + r.entityType + " " + r.status +
           " attempts=" + std::to_string(r.retryCount) + " error=" + r.lastError;
}

std::vector<std::string> rowStatesOf(const std::vector<StoredRow>& rows) {
    std::vector<std::string> out;
    for (const StoredRow& r : rows)
        out.push_back(rowStateOf(r));
    return out;
}

} // namespace

// The engine as the session builds it: for a parent, on the machine where a cashier queued a
// payment offline, it leaves the school's queue and run records untouched.
TEST_F(EngineRuns, AParentsRunLeavesTheSchoolsQueueForTheNextStaffAccount) {
    enqueue(QStringLiteral("pmt_1"), QStringLiteral(R"({"id":"pmt_1","montantTotal":20000})"),
            QStringLiteral("paiement"));
    const qint64 failedOnce = enqueue(QStringLiteral("el-1"));
    run(database->execute(
        QStringLiteral(
            "UPDATE sync_queue SET status = 'failed', retry_count = 2, last_error = 'Erreur réseau' "
            "WHERE id = ?"),
        {failedOnce}));
    applyEverything();
    const std::vector<std::string> before = rowStatesOf(stored());
    ASSERT_EQ(before.size(), 2u);

    const auto scope = sessionScope(RecordReader{.userId = QStringLiteral("usr_parent"), .parent = true});
    const auto engine = scope->read(syncEngineProvider);
    ASSERT_TRUE(engine);
    EXPECT_EQ(run(engine->synchronize()), SyncReport::empty);
    drainEvents();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(rowStatesOf(stored()), before);
    EXPECT_FALSE(run(metadata.findByScope(QStringLiteral("e1"))));
}

// One machine, accounts one after the other: each run sends, under the signed-in account's token,
// only that account's changes and those queued before the queue named authors, these for an account
// the service granted their family. A change the service
// refuses stays failed for its author; no other account's run sends, marks or deletes it.
TEST_F(EngineRuns, ARunSendsOnlyTheSignedInAccountsChangesUnderItsOwnToken) {
    // A store of the earlier shape, one change waiting without an author.
    {
        QDir().mkpath(documents());
        SQLite::Database raw(filePath().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        for (const sql::TableInfo* table : AppDatabase::allTables())
            raw.exec(table == &SyncQueueTable::info() ? std::string(kQueueWithoutAuthors)
                                                      : table->createTableSql().toStdString());
        raw.exec("INSERT INTO sync_queue (entity_type, entity_id, operation, payload, timestamp) "
                 "VALUES ('classe', 'cls_1', 'create', '{}', 1)");
        raw.exec("PRAGMA user_version = 5");
    }
    const qint64 older = 1;
    const auto queuedBy = [this](const char* author, const char* type, const char* id, const char* op) {
        SyncQueueDao dao(*database, QString::fromLatin1(author));
        return run(dao.enqueue({.entityId = QString::fromLatin1(id),
                                .entityType = QString::fromLatin1(type),
                                .operation = QString::fromLatin1(op),
                                .payload = QStringLiteral("{}")}));
    };
    const qint64 teachers = queuedBy("usr_enseignant", "eleve", "el_1", "update");
    const qint64 cashiers = queuedBy("usr_caissier", "paiement", "pmt_1", "create");

    // The service refuses the teacher a change of a student, and applies everything else.
    std::vector<std::pair<QString, std::vector<std::string>>> sent; // token subject, operations
    server.handle([&sent](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.method != "POST" || r.path != "/sync/push")
            return std::nullopt;
        const QString subject = tokenSubject(r).value_or(QString());
        Json results = Json::array();
        std::vector<std::string> ids;
        const Json body = r.json();
        for (const auto& op : body["operations"]) {
            ids.push_back(op["localOpId"].get<std::string>());
            if (subject == "usr_enseignant" && op["ressource"] == "eleve")
                results.push_back({{"localOpId", op["localOpId"]},
                                   {"status", "error"},
                                   {"error", "Vous n'avez pas le droit de modifier les élèves."}});
            else
                results.push_back({{"localOpId", op["localOpId"]}, {"status", "success"}});
        }
        sent.emplace_back(subject, std::move(ids));
        return Reply::json(200, {{"results", results}});
    });
    // The service grants the staff the classes: the change without an author goes with the first
    // staff account's run.
    server.on("GET", "/classes", Reply::json(200, Json::array()));
    std::shared_ptr<SyncEngine> engine;
    std::unique_ptr<state::ProviderScope> scope;
    const auto signIn = [&](const char* id) { engine = signedIn(id, scope); };
    const auto queueId = [](qint64 id) { return "queue_" + std::to_string(id); };
    const std::string teachersRefused = std::to_string(teachers) +
                                        " eleve put_back attempts=1 error=Vous n'avez pas le droit de modifier "
                                        "les élèves.";
    const std::string cashiersWaiting = std::to_string(cashiers) + " paiement pending attempts=0 error=NULL";

    signIn("usr_enseignant");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "usr_enseignant");
    EXPECT_EQ(sent[0].second, (std::vector<std::string>{queueId(older), queueId(teachers)}));
    EXPECT_EQ(rowStatesOf(stored()), (std::vector<std::string>{teachersRefused, cashiersWaiting}));
    EXPECT_EQ(run(engine->waitingForOthers()), (SyncQueueDao::OthersWaiting{1, 1}));
    // Before the run, only the grant of the classes was asked, for the change without an author;
    // after it, the student whose change was refused, read again to put the store back.
    for (const RecordedRequest& r : server.requests())
        EXPECT_TRUE(r.path == "/sync/push" || r.path == "/sync/changes" || r.path == "/classes" ||
                    r.path == "/eleves/el_1")
            << r.path.toStdString();

    // The censor's runs send nothing of either.
    signIn("usr_censeur");
    EXPECT_EQ(run(engine->waitingForOthers()), (SyncQueueDao::OthersWaiting{1, 1, 1}));
    for (int i = 0; i < 2; ++i) {
        const SyncReport censor = run(engine->synchronize());
        EXPECT_EQ(censor.pushedCount + censor.failedCount + censor.conflictCount, 0);
    }
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(rowStatesOf(stored()), (std::vector<std::string>{teachersRefused, cashiersWaiting}));

    // The cashier's sign-in sends the cashier's payment alone.
    signIn("usr_caissier");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].first, "usr_caissier");
    EXPECT_EQ(sent[1].second, std::vector<std::string>{queueId(cashiers)});
    EXPECT_EQ(rowStatesOf(stored()), std::vector<std::string>{teachersRefused});
    EXPECT_EQ(run(engine->waitingForOthers()), (SyncQueueDao::OthersWaiting{0, 0, 1}));

    // The teacher's own next sign-in never sends it again: it was settled when refused.
    signIn("usr_enseignant");
    EXPECT_EQ(run(engine->waitingForOthers()), (SyncQueueDao::OthersWaiting{0, 0}));
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(run(engine->ownState()),
              (SyncQueueDao::OwnState{0, 1, QStringLiteral("Vous n'avez pas le droit de modifier les élèves.")}));
    engine.reset();
    scope.reset();
    drainEvents();
}

// One machine, the cashier's payment waiting and the accountant's validation of it queued behind:
// the accountant's runs leave the validation waiting until the cashier's run has sent the payment,
// whichever account synchronises first. A sign-in with the account's own changes waiting starts a
// run at once.
TEST_F(EngineRuns, AnotherAccountsWaitingChangeHoldsBackTheLaterChangesOfItsRecord) {
    const auto queuedBy = [this](const char* author, const char* op) {
        SyncQueueDao dao(*database, QString::fromLatin1(author));
        clock.advanceMs(1);
        return run(dao.enqueue({.entityId = QStringLiteral("pmt_1"), .entityType = QStringLiteral("paiement"),
                                .operation = QString::fromLatin1(op), .payload = QStringLiteral("{}")}));
    };
    const qint64 payment = queuedBy("usr_caissier", "create");
    const qint64 validation = queuedBy("usr_comptable", "update");
    std::vector<std::pair<QString, std::vector<std::string>>> sent; // token subject, operations
    server.handle([&sent](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.method != "POST" || r.path != "/sync/push")
            return std::nullopt;
        Json results = Json::array();
        std::vector<std::string> ids;
        const Json body = r.json();
        for (const auto& op : body["operations"]) {
            ids.push_back(op["localOpId"].get<std::string>());
            results.push_back({{"localOpId", op["localOpId"]}, {"status", "success"}});
        }
        sent.emplace_back(tokenSubject(r).value_or(QString()), std::move(ids));
        return Reply::json(200, {{"results", results}});
    });
    std::shared_ptr<SyncEngine> engine;
    std::unique_ptr<state::ProviderScope> scope;
    const auto signIn = [&](const char* id) { engine = signedIn(id, scope); };
    const auto queueId = [](qint64 id) { return "queue_" + std::to_string(id); };

    signIn("usr_comptable");
    const SyncReport held = run(engine->synchronize());
    EXPECT_EQ(held.pushedCount + held.failedCount + held.conflictCount, 0);
    EXPECT_TRUE(sent.empty());
    // Held behind the cashier's payment; this store never kept her name.
    EXPECT_EQ(run(engine->ownState()), (SyncQueueDao::OwnState{1, 0, {}, 1, {}}));
    EXPECT_EQ(run(engine->waitingForOthers()), (SyncQueueDao::OthersWaiting{1, 1}));

    signIn("usr_caissier");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::pair<QString, std::vector<std::string>>{"usr_caissier", {queueId(payment)}}));
    EXPECT_EQ(run(engine->ownState()), SyncQueueDao::OwnState{});

    signIn("usr_comptable");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], (std::pair<QString, std::vector<std::string>>{"usr_comptable", {queueId(validation)}}));
    EXPECT_TRUE(stored().empty());
    engine.reset();
    scope.reset();
    drainEvents();
}
