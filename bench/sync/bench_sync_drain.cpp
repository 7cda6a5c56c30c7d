// One synchronisation run draining a waiting queue of 500, 2 000 and 20 000 rows, request after
// request, against the stand-in web service on loopback, in three shapes:
// - "one": one change per record;
// - "five": five changes per record, made one after the other (one per request);
// - "others": half the rows another account's (other records, made in between), which the run
//   leaves waiting.
// Reported: the run's wall time per row it sent (median of five), the processor time of the whole
// process per row beside it (the wall time is mostly the store's commits reaching the disk), and
// for each shape the cost per row at 2 000 and 20 000 against the cost at 500, in this one run.
#include "bench/support/bench_support.h"
#include "bench/sync/push_loopback.h"
#include "core/auth/in_memory_secure_storage.h"
#include "core/auth/record_access.h"
#include "core/auth/token_storage.h"
#include "core/database/app_database.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/network/api_client.h"
#include "core/network/connectivity_service.h"
#include "core/sync/sync_engine.h"
#include "support/async_test.h"
#include "support/stand_in_server.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <time.h>

using namespace korvane;
using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

namespace {

const QString kAccount = QStringLiteral("usr_caissier");
const QString kOther = QStringLiteral("usr_comptable");

enum Shape { oneChange = 0, fiveChanges = 1, othersRows = 2 };
const char* const kShapeNames[] = {"one", "five", "others"};

// A payment as the cash desk queues it.
QString paymentPayload(const QString& id) {
    return QString::fromStdString(Json{
        {"id", id.toStdString()},
        {"numeroRecu", "PROV-1790000000000001"},
        {"eleveId", "eleve_lp_0014"},
        {"anneeAcademique", "2025-2026"},
        {"etablissementId", "etab_lespalmiers"},
        {"montantTotal", 5000},
        {"mode", "especes"},
        {"statut", "enregistre"},
        {"datePaiement", "2025-11-03T09:12:00.000"},
        {"encaissePar", "usr_caissier"},
        {"allocations", Json::array({{{"ligneTarifaireId", "grl_cls_lp_cp_2025_can"}, {"montant", 5000}}})}}
                                      .dump());
}

struct Drain : bench::PushLoopback {
    std::shared_ptr<ConnectivityService> connectivity =
        std::make_shared<ConnectivityService>(std::make_shared<bench::AlwaysUp>());
};

Drain* drain = nullptr;

struct PerRow {
    double wallMs = 0; // the run's wall time per row sent, median of the iterations
    double cpuMs = 0;  // the process's processor time (every thread) per row sent, median
};
std::map<std::pair<int, int>, PerRow> perRow;

double processCpuNs() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The queue of one shape and size, written in one transaction; gives how many rows are the
// account's.
qint64 fill(AppDatabase& database, Shape shape, int rows) {
    SyncQueueDao own(database, kAccount);
    SyncQueueDao other(database, kOther);
    test::run(database.execute(QStringLiteral("DELETE FROM sync_queue")));
    auto job = database.transaction([&own, &other, shape, rows](sql::Connection& c) {
        qint64 mine = 0;
        for (int i = 0; i < rows; ++i) {
            const bool others = shape == othersRows && i % 2 == 1;
            const int record = shape == fiveChanges ? i / 5 : i;
            const QString id = QStringLiteral("pmt_%1").arg(record);
            const bool creation = shape != fiveChanges || i % 5 == 0;
            (others ? other : own)
                .enqueue(c, {.entityId = id,
                             .entityType = QStringLiteral("paiement"),
                             .operation = creation ? QStringLiteral("create") : QStringLiteral("update"),
                             .payload = paymentPayload(id)});
            mine += others ? 0 : 1;
        }
        return mine;
    });
    const qint64 mine = test::run(std::move(job));
    // The queue's change events, posted per row, are not the run's.
    QCoreApplication::processEvents();
    return mine;
}

void BM_Drain(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    const QString folder = drain->dir.filePath(QStringLiteral("%1_%2").arg(kShapeNames[shape]).arg(rows));
    auto database = std::make_shared<AppDatabase>([folder] { return folder; });
    auto access = std::make_shared<RecordAccess>(
        RecordReader{.userId = kAccount, .etablissementId = QStringLiteral("etab_lespalmiers")}, database,
        drain->api, drain->connectivity);
    SyncEngine engine(drain->api, drain->connectivity, database, QStringLiteral("etab_lespalmiers"),
                      std::chrono::hours(1), SyncEngine::defaultOperationsPerRequest, access);
    std::vector<double> wall;
    std::vector<double> cpu;
    qint64 sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 mine = fill(*database, shape, rows);
        state.ResumeTiming();
        const double cpuStart = processCpuNs();
        const auto start = Clock::now();
        // 20 000 rows take seconds: more than a test waits for a task.
        const SyncReport report = test::run(engine.synchronize(), 30 * 60 * 1000);
        const double ns = bench::nsSince(start);
        cpu.push_back(processCpuNs() - cpuStart);
        if (report.pushedCount != mine)
            state.SkipWithError("the run did not send every row of the account");
        state.SetIterationTime(ns / 1e9);
        wall.push_back(ns);
        sent = mine;
        // What the stand-in keeps of each request is the harness's, not the run's.
        state.PauseTiming();
        drain->server.clearRequests();
        state.ResumeTiming();
    }
    test::run(engine.dispose());
    const PerRow measured{median(wall) / double(sent) / 1e6, median(cpu) / double(sent) / 1e6};
    perRow[{shape, rows}] = measured;
    state.counters["ms_per_row"] = measured.wallMs;
    state.counters["cpu_ms_per_row"] = measured.cpuMs;
}

void drainSizes(benchmark::internal::Benchmark* b) {
    for (int shape : {oneChange, fiveChanges, othersRows})
        for (int rows : {500, 2000, 20000})
            b->Args({shape, rows});
}

BENCHMARK(BM_Drain)->Apply(drainSizes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::runWithShared(argc, argv, drain);
    std::printf("Drain, ms per row sent, medians (at 2 000 and 20 000: ratio to 500; goal: 20 000 within "
                "1.2x of 500)\n");
    for (int shape : {oneChange, fiveChanges, othersRows}) {
        const auto at = [shape](int rows) {
            const auto it = perRow.find({shape, rows});
            return it == perRow.end() ? PerRow{} : it->second;
        };
        if (at(500).wallMs <= 0)
            continue;
        std::printf("  %-6s wall 500: %.3f   2 000: %.3f (%.2fx)   20 000: %.3f (%.2fx)\n",
                    kShapeNames[shape], at(500).wallMs, at(2000).wallMs, at(2000).wallMs / at(500).wallMs,
                    at(20000).wallMs, at(20000).wallMs / at(500).wallMs);
        std::printf("  %-6s cpu  500: %.3f   2 000: %.3f (%.2fx)   20 000: %.3f (%.2fx)\n", "", at(500).cpuMs,
                    at(2000).cpuMs, at(2000).cpuMs / at(500).cpuMs, at(20000).cpuMs,
                    at(20000).cpuMs / at(500).cpuMs);
    }
    return 0;
}
