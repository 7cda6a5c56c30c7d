// One synchronisation run (100 rows pushed, every result applied) against the same SQL run
// directly through SQLiteCpp plus one POST of the same body through the bare transport; and
// 10 000 rows queued through SyncQueueDao against the same inserts made directly. Both sides
// use a database file in a temporary folder and the stand-in web service on loopback.
#include "core/auth/in_memory_secure_storage.h"
#include "core/auth/token_storage.h"
#include "core/database/app_database.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/network/api_client.h"
#include "core/network/connectivity_service.h"
#include "core/sync/sync_engine.h"
#include "framework/http/transport.h"
#include "bench/support/bench_support.h"
#include "support/async_test.h"
#include "support/stand_in_server.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

using namespace korvane;
using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kBatch = 100;
constexpr int kQueued = 10'000;
const std::string kPayload = R"({"id":"el-1","nom":"Kaboré","prenom":"Awa","classeId":"c-6A"})";

class AlwaysUp final : public ConnectivitySource {
public:
    QCoro::Task<ConnectivityKinds> current() override {
        co_return ConnectivityKinds{ConnectivityKind::ethernet};
    }
    state::Stream<ConnectivityKinds> changes() override { return {}; }
};

// A database file of the application's schema, made by the layer and then closed.
QString freshDatabaseFile(const QTemporaryDir& dir, const QString& name) {
    const QString folder = dir.filePath(name);
    {
        AppDatabase db([folder] { return folder; });
        test::run(db.execute(QStringLiteral("SELECT 1")));
        db.close();
    }
    return QDir(folder).filePath(QString::fromLatin1(AppDatabase::fileName));
}

struct Loopback {
    QTemporaryDir dir;
    test::StandInServer server;
    QNetworkAccessManager network;
    std::shared_ptr<TokenStorage> tokens =
        std::make_shared<TokenStorage>(std::make_shared<InMemorySecureStorage>());
    std::shared_ptr<ApiClient> api;

    Loopback() {
        server.on("GET", "/sync/changes", test::Reply::json(200, Json::object()));
        server.handle([](const test::RecordedRequest& r) -> std::optional<test::Reply> {
            if (r.method != "POST" || r.path != "/sync/push")
                return std::nullopt;
            const Json body = r.json();
            Json results = Json::array();
            for (const auto& op : body["operations"])
                results.push_back({{"localOpId", op["localOpId"]}, {"status", "success"}});
            return test::Reply::json(200, {{"results", results}});
        });
        ApiClientConfig config;
        config.baseUrl = ApiBaseUrl::check(server.baseUrl());
        config.network = &network;
        api = std::make_shared<ApiClient>(tokens, config);
    }
};

Loopback* loopback = nullptr;
double runNs = 0, directRunNs = 0, enqueueNs = 0, directEnqueueNs = 0;

void BM_EngineRun(benchmark::State& state) {
    const QString folder = loopback->dir.filePath(QStringLiteral("engine"));
    auto database = std::make_shared<AppDatabase>([folder] { return folder; });
    SyncQueueDao queue(*database);
    auto connectivity = std::make_shared<ConnectivityService>(std::make_shared<AlwaysUp>());
    SyncEngine engine(loopback->api, connectivity, database, QStringLiteral("e1"));
    double total = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            test::run(queue.enqueue({.entityId = QStringLiteral("el-%1").arg(i),
                                     .entityType = QStringLiteral("eleve"),
                                     .operation = QStringLiteral("create"),
                                     .payload = QString::fromStdString(kPayload)}));
        const auto start = Clock::now();
        const SyncReport report = test::run(engine.synchronize());
        const double ns = bench::nsSince(start);
        if (report.pushedCount != kBatch)
            state.SkipWithError("the run did not apply every row");
        state.SetIterationTime(ns / 1e9);
        total += ns;
    }
    runNs = total / double(state.iterations());
    test::run(engine.dispose());
}

// What a run does to the store and the wire, written directly.
void BM_DirectRun(benchmark::State& state) {
    SQLite::Database db(freshDatabaseFile(loopback->dir, QStringLiteral("direct")).toStdString(),
                        SQLite::OPEN_READWRITE);
    http::Transport transport(&loopback->network);
    SQLite::Statement insert(db,
                             "INSERT INTO sync_queue (entity_type, entity_id, operation, payload, timestamp) "
                             "VALUES (?, ?, ?, ?, ?)");
    SQLite::Statement interrupted(db, "SELECT * FROM sync_queue WHERE status = 'syncing' ORDER BY id");
    SQLite::Statement pending(db, "SELECT * FROM sync_queue WHERE (status = ?) OR (status = ?) "
                                  "ORDER BY timestamp, id LIMIT 100");
    SQLite::Statement syncing(db, "UPDATE sync_queue SET status = 'syncing' WHERE id = ?");
    SQLite::Statement done(db, "DELETE FROM sync_queue WHERE id = ?");
    SQLite::Statement scope(db, "SELECT * FROM sync_metadata WHERE scope_id = ?");
    SQLite::Statement success(db,
                              "INSERT INTO sync_metadata (scope_id, last_sync_at, success_count, updated_at) "
                              "VALUES (?, ?, 1, ?) ON CONFLICT(scope_id) DO UPDATE SET last_sync_at = "
                              "excluded.last_sync_at, success_count = success_count + 1, last_error = NULL, "
                              "updated_at = excluded.updated_at");
    double total = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            insert.reset();
            insert.bind(1, "eleve");
            insert.bind(2, "el-" + std::to_string(i));
            insert.bind(3, "create");
            insert.bind(4, kPayload);
            insert.bind(5, static_cast<int64_t>(QDateTime::currentMSecsSinceEpoch()));
            insert.exec();
        }
        const auto start = Clock::now();
        {
            SQLite::Transaction transaction(db);
            interrupted.reset();
            while (interrupted.executeStep()) {
            }
            transaction.commit();
        }
        std::vector<qint64> ids;
        Json operations = Json::array();
        pending.reset();
        pending.bind(1, "pending");
        pending.bind(2, "failed");
        while (pending.executeStep()) {
            const qint64 id = pending.getColumn(0).getInt64();
            ids.push_back(id);
            operations.push_back(
                {{"localOpId", "queue_" + std::to_string(id)},
                 {"ressource", pending.getColumn(1).getString()},
                 {"operation", pending.getColumn(3).getString()},
                 {"entiteId", pending.getColumn(2).getString()},
                 {"payload", Json::parse(pending.getColumn(4).getString())},
                 {"clientUpdatedAt", QDateTime::fromMSecsSinceEpoch(pending.getColumn(5).getInt64(), Qt::UTC)
                                         .toString(Qt::ISODateWithMs)
                                         .toStdString()}});
        }
        for (qint64 id : ids) {
            syncing.reset();
            syncing.bind(1, static_cast<int64_t>(id));
            syncing.exec();
        }
        http::RequestOptions post;
        post.method = QStringLiteral("POST");
        post.baseUrl = loopback->server.baseUrl();
        post.path = QStringLiteral("/sync/push");
        post.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
        post.body = Json{{"operations", std::move(operations)}};
        const http::Response answer = test::run(transport.send(post));
        if (answer.data["results"].size() != ids.size())
            state.SkipWithError("the push was not answered");
        for (qint64 id : ids) {
            done.reset();
            done.bind(1, static_cast<int64_t>(id));
            done.exec();
        }
        scope.reset();
        scope.bind(1, "e1");
        while (scope.executeStep()) {
        }
        success.reset();
        success.bind(1, "e1");
        success.bind(2, static_cast<int64_t>(QDateTime::currentSecsSinceEpoch()));
        success.bind(3, static_cast<int64_t>(QDateTime::currentMSecsSinceEpoch()));
        success.exec();
        const double ns = bench::nsSince(start);
        state.SetIterationTime(ns / 1e9);
        total += ns;
    }
    directRunNs = total / double(state.iterations());
    if (runNs > 0)
        state.counters["engine_run_ratio"] = runNs / directRunNs;
}

void BM_Enqueue10000(benchmark::State& state) {
    double total = 0;
    int round = 0;
    for (auto _ : state) {
        const QString folder = loopback->dir.filePath(QStringLiteral("enqueue-%1").arg(round++));
        AppDatabase database([folder] { return folder; });
        test::run(database.execute(QStringLiteral("SELECT 1")));
        SyncQueueDao queue(database);
        const auto start = Clock::now();
        for (int i = 0; i < kQueued; ++i)
            test::run(queue.enqueue({.entityId = QStringLiteral("el-%1").arg(i),
                                     .entityType = QStringLiteral("eleve"),
                                     .operation = QStringLiteral("create"),
                                     .payload = QString::fromStdString(kPayload)}));
        const double ns = bench::nsSince(start);
        state.SetIterationTime(ns / 1e9);
        total += ns;
    }
    enqueueNs = total / double(state.iterations());
}

void BM_DirectInsert10000(benchmark::State& state) {
    double total = 0;
    int round = 0;
    for (auto _ : state) {
        SQLite::Database db(
            freshDatabaseFile(loopback->dir, QStringLiteral("insert-%1").arg(round++)).toStdString(),
            SQLite::OPEN_READWRITE);
        SQLite::Statement insert(db, "INSERT INTO sync_queue (entity_type, entity_id, operation, payload, "
                                     "timestamp) VALUES (?, ?, ?, ?, ?)");
        const auto start = Clock::now();
        for (int i = 0; i < kQueued; ++i) {
            insert.reset();
            insert.bind(1, "eleve");
            insert.bind(2, "el-" + std::to_string(i));
            insert.bind(3, "create");
            insert.bind(4, kPayload);
            insert.bind(5, static_cast<int64_t>(QDateTime::currentMSecsSinceEpoch()));
            insert.exec();
        }
        const double ns = bench::nsSince(start);
        state.SetIterationTime(ns / 1e9);
        total += ns;
    }
    directEnqueueNs = total / double(state.iterations());
    if (enqueueNs > 0)
        state.counters["enqueue_ratio"] = enqueueNs / directEnqueueNs;
}

BENCHMARK(BM_EngineRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_DirectRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_Enqueue10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_DirectInsert10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::runWithShared(argc, argv, loopback);
    if (runNs > 0 && directRunNs > 0)
        std::printf("Run of 100 rows: engine %.1f ms, direct SQL + bare POST %.1f ms, ratio %.2f\n",
                    runNs / 1e6, directRunNs / 1e6, runNs / directRunNs);
    if (enqueueNs > 0 && directEnqueueNs > 0)
        std::printf("Queue 10 000 rows: SyncQueueDao %.1f ms, direct inserts %.1f ms, ratio %.2f\n",
                    enqueueNs / 1e6, directEnqueueNs / 1e6, enqueueNs / directEnqueueNs);
    return 0;
}
