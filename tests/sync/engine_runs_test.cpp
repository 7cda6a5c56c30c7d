// Runs of the engine: offline, overlapping, the pull, the timer and reconnection, rows left
// behind by a killed process, disposal, and the run of an account refused the school's records.
#include "core/auth/session_providers.h"
#include "core/core_providers.h"
#include "core/sync/sync_providers.h"
#include "framework/log/logger.h"
#include "framework/state/provider_scope.h"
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
    run(database->execute(QStringLiteral("SELECT 1"))); // after the engine's own start-up job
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
    server.on("GET", "/sync/changes", Reply::json(500, {{"message", "Panne"}}));
    EXPECT_EQ(run(e.synchronize()).pulledCount, 0); // a failed pull counts nothing; the run completes
    EXPECT_TRUE(logs.messages().contains(QStringLiteral("Pull /sync/changes échoué : Panne")));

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
    EXPECT_EQ(meta->successCount(), 3);
    EXPECT_EQ(meta->failureCount(), 0);
    drainEvents();
    EXPECT_EQ(statusesOf().size(), 6u);
    EXPECT_EQ(statusesOf().back(), SyncStatus::idle);

    // The "global" scope never names an establishment, and keeps counters of its own.
    run(engine(QStringLiteral("global")).synchronize());
    const auto global = server.requestsTo("GET", "/sync/changes").back();
    EXPECT_TRUE(global.query.isEmpty()) << global.query.toStdString();
    EXPECT_EQ(run(metadata.findByScope(QStringLiteral("global")))->successCount(), 1);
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
    EXPECT_EQ(rows[refused].status, "failed");
    EXPECT_EQ(rows[refused].lastError, "Échec serveur");
    EXPECT_EQ(rows[refused].retryCount, 1);

    drainEvents();
    EXPECT_EQ(server.count("GET", "/sync/changes"), 0);
    EXPECT_EQ(statusesOf(QStringLiteral("e1")), std::vector<SyncStatus>{SyncStatus::syncing});
    EXPECT_FALSE(run(metadata.findByScope(QStringLiteral("e1"))).has_value());
    EXPECT_FALSE(e.isBusy());
    EXPECT_TRUE(statusesOf(QStringLiteral("e2")).empty());

    // The next scope's engine sends the refused row again.
    server.clearRules();
    server.on("GET", "/sync/changes", Reply::json(200, Json::object()));
    applyEverything();
    EXPECT_EQ(run(next.synchronize()).pushedCount, 1);
    EXPECT_TRUE(stored().empty());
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

// One machine, a teacher then a cashier: each run pushes only the rows of the families the service
// grants the signed-in account; the cashier's payment waits through the teacher's run.
TEST_F(EngineRuns, ARunPushesOnlyTheRowsOfTheFamiliesTheServiceGrantsTheAccount) {
    const qint64 payment =
        enqueue(QStringLiteral("pmt_1"), QStringLiteral(R"({"id":"pmt_1","montantTotal":20000})"),
                QStringLiteral("paiement"));
    const qint64 grade =
        enqueue(QStringLiteral("n_1"), QStringLiteral(R"({"id":"n_1","valeur":14})"), QStringLiteral("note"));
    applyEverything();
    for (const char* path : {"/eleves", "/classes", "/frais/grilles", "/matieres"})
        server.on("GET", QString::fromLatin1(path), Reply::json(Json::array()));
    refuseReads(server, {{"usr_enseignant", RecordFamily::frais,
                          "Accès réservé à la comptabilité de l'établissement."}});

    const auto runAs = [this](const char* id) {
        storeSession(tokenFor(id));
        const auto scope = sessionScope(
            RecordReader{.userId = QString::fromLatin1(id), .etablissementId = QStringLiteral("e1")});
        const SyncReport report = run(scope->read(syncEngineProvider)->synchronize());
        drainEvents();
        return report;
    };

    EXPECT_EQ(runAs("usr_enseignant").pushedCount, 1);
    ASSERT_EQ(pushes().size(), 1u);
    EXPECT_EQ(opIds(pushes()[0]), std::vector<std::string>{"queue_" + std::to_string(grade)});
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(rowStateOf(stored()[0]), std::to_string(payment) + " paiement pending attempts=0 error=NULL");
    // The teacher's next run asks nothing more of the service about the fees.
    server.clearRequests();
    EXPECT_EQ(runAs("usr_enseignant").pushedCount, 0);
    EXPECT_TRUE(pushes().empty());
    EXPECT_EQ(server.count("GET", "/frais/grilles"), 0);

    EXPECT_EQ(runAs("usr_caissier").pushedCount, 1);
    ASSERT_EQ(pushes().size(), 1u);
    EXPECT_EQ(opIds(pushes()[0]), std::vector<std::string>{"queue_" + std::to_string(payment)});
    EXPECT_TRUE(stored().empty());
}
