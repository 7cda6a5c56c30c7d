// Each measured against what the disk and the network must do, in the same run:
// - one synchronisation run of 100 rows (pushed, every result applied) against its floor: one
//   bare POST of the same body and one bare GET of /sync/changes through the transport, plus two
//   raw transactions touching the same 100 rows (marked "syncing", then deleted);
// - one SyncQueueDao::enqueue against one bare sync of a small write in the same folder.
// Both sides use files in the same temporary folder and the stand-in web service on loopback.
#include "bench/support/bench_support.h"
#include "bench/sync/push_loopback.h"
#include "core/auth/in_memory_secure_storage.h"
#include "core/auth/token_storage.h"
#include "core/database/app_database.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/network/api_client.h"
#include "core/network/connectivity_service.h"
#include "core/sync/sync_engine.h"
#include "framework/http/transport.h"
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

#include <fcntl.h>
#include <unistd.h>

using namespace korvane;
using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

namespace {

// Times a synchronisation run and a single enqueue, each beside a bare version of the same disk
// and network work, and reports the ratios. The benchmarks share one loopback fixture, reached
// through a global pointer that is set while they run. Each leaves its mean in a global, in
// nanoseconds, and the floor benchmarks divide an earlier mean by their own, so registration order
// matters. The program prints its summary from those globals once the fixture is gone; a mean of
// zero stands for no figure.
constexpr int kBatch = 100;
constexpr int kQueued = 1000;
// Both sides use these same bytes: as the payload of queued rows and, with a newline added, as the
// record of the bare writes.
const std::string kPayload = R"({"id":"el-1","nom":"Kaboré","prenom":"Awa","classeId":"c-6A"})";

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

using Loopback = bench::PushLoopback;

Loopback* loopback = nullptr;
double runNs = 0, directRunNs = 0, enqueueNs = 0, directEnqueueNs = 0;

void BM_EngineRun(benchmark::State& state) {
    const QString folder = loopback->dir.filePath(QStringLiteral("engine"));
    auto database = std::make_shared<AppDatabase>([folder] { return folder; });
    SyncQueueDao queue(*database);
    auto connectivity = std::make_shared<ConnectivityService>(std::make_shared<bench::AlwaysUp>());
    SyncEngine engine(loopback->api, connectivity, database, QStringLiteral("e1"));
    double total = 0;
    for (auto _ : state) {
        // Each iteration queues a new batch before the clock starts, so only synchronize() is
        // measured.
        for (int i = 0; i < kBatch; ++i)
            test::run(queue.enqueue({.entityId = QStringLiteral("el-%1").arg(i),
                                     .entityType = QStringLiteral("eleve"),
                                     .operation = QStringLiteral("create"),
                                     .payload = QString::fromStdString(kPayload)}));
        const auto start = Clock::now();
        const SyncReport report = test::run(engine.synchronize());
        const double ns = bench::nsSince(start);
        // A run that pushed fewer rows did less work and would look faster than it is, so it is
        // reported as an error.
        if (report.pushedCount != kBatch)
            state.SkipWithError("the run did not apply every row");
        // Manual time is given in seconds: a run of 25 000 000 ns is reported as 0.025.
        state.SetIterationTime(ns / 1e9);
        total += ns;
    }
    runNs = total / double(state.iterations());
    // dispose() gives a task, run to its end here while the database and connectivity handed to
    // the engine are still alive.
    test::run(engine.dispose());
}

// The floor of a run: the two requests and two transactions over the same 100 rows.
void BM_RunFloor(benchmark::State& state) {
    SQLite::Database db(freshDatabaseFile(loopback->dir, QStringLiteral("floor")).toStdString(),
                        SQLite::OPEN_READWRITE);
    // The setting belongs to the connection, so this raw one must ask for it itself. With FULL,
    // SQLite syncs at each commit, and the floor pays that cost for both timed transactions.
    db.exec("PRAGMA synchronous = FULL");
    http::Transport transport(&loopback->network);
    SQLite::Statement insert(db,
                             "INSERT INTO sync_queue (entity_type, entity_id, operation, payload, timestamp) "
                             "VALUES (?, ?, ?, ?, ?)");
    SQLite::Statement syncing(db, "UPDATE sync_queue SET status = 'syncing' WHERE id = ?");
    SQLite::Statement done(db, "DELETE FROM sync_queue WHERE id = ?");
    double total = 0;
    for (auto _ : state) {
        std::vector<qint64> ids;
        Json operations = Json::array();
        {
            // Preparing the rows and the request body is not timed. The inserts are committed
            // here, so the clock later covers exactly two commits.
            SQLite::Transaction transaction(db);
            for (int i = 0; i < kBatch; ++i) {
                insert.reset();
                insert.bind(1, "eleve");
                insert.bind(2, "el-" + std::to_string(i));
                insert.bind(3, "create");
                insert.bind(4, kPayload);
                insert.bind(5, static_cast<int64_t>(QDateTime::currentMSecsSinceEpoch()));
                insert.exec();
                // The id ties the steps together: row 7 is sent as queue_7, and the same id
                // selects that row in the timed update and delete.
                const qint64 id = db.getLastInsertRowid();
                ids.push_back(id);
                operations.push_back({{"localOpId", "queue_" + std::to_string(id)},
                                      {"ressource", "eleve"},
                                      {"operation", "create"},
                                      {"entiteId", "el-" + std::to_string(i)},
                                      {"payload", Json::parse(kPayload)},
                                      {"clientUpdatedAt", "2025-01-01T00:00:00.000Z"}});
            }
            transaction.commit();
        }
        http::RequestOptions post;
        post.method = QStringLiteral("POST");
        post.baseUrl = loopback->server.baseUrl();
        post.path = QStringLiteral("/sync/push");
        post.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
        post.body = Json{{"operations", std::move(operations)}};
        http::RequestOptions get;
        get.method = QStringLiteral("GET");
        get.baseUrl = loopback->server.baseUrl();
        get.path = QStringLiteral("/sync/changes");
        get.headers = {{"Accept", "application/json"}};

        // The timed steps run strictly in turn: mark the rows and commit, push, delete the rows
        // and commit, then fetch the changes. Each request is awaited before the next step.
        const auto start = Clock::now();
        {
            SQLite::Transaction transaction(db);
            for (qint64 id : ids) {
                syncing.reset();
                syncing.bind(1, static_cast<int64_t>(id));
                syncing.exec();
            }
            transaction.commit();
        }
        const http::Response answer = test::run(transport.send(post));
        if (answer.data["results"].size() != ids.size())
            state.SkipWithError("the push was not answered");
        {
            SQLite::Transaction transaction(db);
            for (qint64 id : ids) {
                done.reset();
                done.bind(1, static_cast<int64_t>(id));
                done.exec();
            }
            // The delete also leaves the table empty, so the next iteration again works on 100
            // rows alone.
            transaction.commit();
        }
        test::run(transport.send(get));
        const double ns = bench::nsSince(start);
        state.SetIterationTime(ns / 1e9);
        total += ns;
    }
    directRunNs = total / double(state.iterations());
    // Set only when BM_EngineRun ran earlier in this process; 30 ms against a floor of 20 ms gives
    // 1.5.
    if (runNs > 0)
        state.counters["engine_run_ratio"] = runNs / directRunNs;
}

void BM_Enqueue(benchmark::State& state) {
    const QString folder = loopback->dir.filePath(QStringLiteral("enqueue"));
    AppDatabase database([folder] { return folder; });
    // Opens the store and creates its schema before the clock starts; otherwise the first enqueue
    // would carry that cost.
    test::run(database.execute(QStringLiteral("SELECT 1")));
    SyncQueueDao queue(database);
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < kQueued; ++i)
            test::run(queue.enqueue({.entityId = QStringLiteral("el-%1").arg(i),
                                     .entityType = QStringLiteral("eleve"),
                                     .operation = QStringLiteral("create"),
                                     .payload = QString::fromStdString(kPayload)}));
        const double ns = bench::nsSince(start);
        // A group of 1000 that takes 2 s is reported as 0.002 s, the time of one enqueue.
        state.SetIterationTime(ns / 1e9 / kQueued);
        total += ns;
    }
    enqueueNs = total / double(state.iterations()) / kQueued;
}

// One small write made durable: appended to a file, then fsync (the floor of a committed write).
// Also measured the cheapest way the disk allows: overwritten in place, so the file keeps its
// size, then fdatasync.
double timeSyncedWrites(benchmark::State& state, bool append) {
    const QByteArray path =
        loopback->dir.filePath(append ? QStringLiteral("append.bin") : QStringLiteral("overwrite.bin"))
            .toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT, 0600);
    const std::string record = kPayload + "\n";
    // One record is written and synced before timing, so the overwrite case has bytes in place to
    // replace and the append case starts after them.
    if (fd < 0 || ::pwrite(fd, record.data(), record.size(), 0) != static_cast<ssize_t>(record.size()) ||
        ::fsync(fd) != 0) {
        state.SkipWithError("cannot prepare the file");
        // Zero fails the callers' `> 0` checks, so no ratio is computed from it.
        return 0;
    }
    double total = 0;
    off_t end = static_cast<off_t>(record.size());
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < kQueued; ++i) {
            // With this 63-byte record, appends land at 63, 126, 189 and so on, while overwrites
            // stay at 0 and the file stays 63 bytes long.
            const off_t at = append ? end : 0;
            // A short write counts as a failure and skips the sync. Appending changes the file's
            // size and takes a full fsync; the overwrite does not, so fdatasync may leave out
            // metadata such as the modification time.
            if (::pwrite(fd, record.data(), record.size(), at) != static_cast<ssize_t>(record.size()) ||
                (append ? ::fsync(fd) : ::fdatasync(fd)) != 0)
                state.SkipWithError("write or sync failed");
            if (append)
                end += static_cast<off_t>(record.size());
        }
        const double ns = bench::nsSince(start);
        state.SetIterationTime(ns / 1e9 / kQueued);
        total += ns;
    }
    ::close(fd);
    return total / double(state.iterations()) / kQueued;
}

double overwriteNs = 0;

void BM_BareFsync(benchmark::State& state) {
    directEnqueueNs = timeSyncedWrites(state, true);
    if (enqueueNs > 0 && directEnqueueNs > 0)
        state.counters["enqueue_ratio"] = enqueueNs / directEnqueueNs;
}

void BM_BareOverwriteFdatasync(benchmark::State& state) {
    overwriteNs = timeSyncedWrites(state, false);
    if (enqueueNs > 0 && overwriteNs > 0)
        state.counters["enqueue_ratio"] = enqueueNs / overwriteNs;
}

// Google Benchmark runs these in the order registered, which the ratios need. A fixed iteration
// count avoids trial calls, each of which would reopen the same files and replace the global mean.
BENCHMARK(BM_EngineRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_RunFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_Enqueue)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_BareFsync)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_BareOverwriteFdatasync)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    // The Qt application object must exist before the fixture's network objects. It also outlives
    // them, since runWithShared destroys the fixture before returning.
    QCoreApplication app(argc, argv);
    bench::runWithShared(argc, argv, loopback);
    // The means are in nanoseconds, so `/ 1e6` prints milliseconds. Checking both sides skips the
    // line, and a division by zero, when a filter ran only one of the two.
    if (runNs > 0 && directRunNs > 0)
        std::printf(
            "Run of 100 rows: engine %.2f ms, floor (POST + GET + two transactions) %.2f ms, ratio %.2f\n",
            runNs / 1e6, directRunNs / 1e6, runNs / directRunNs);
    if (enqueueNs > 0 && directEnqueueNs > 0)
        std::printf("One enqueue: SyncQueueDao %.3f ms, bare append + fsync %.3f ms, ratio %.2f\n",
                    enqueueNs / 1e6, directEnqueueNs / 1e6, enqueueNs / directEnqueueNs);
    if (enqueueNs > 0 && overwriteNs > 0)
        std::printf("One enqueue: SyncQueueDao %.3f ms, bare overwrite + fdatasync %.3f ms, ratio %.2f\n",
                    enqueueNs / 1e6, overwriteNs / 1e6, enqueueNs / overwriteNs);
    return 0;
}
