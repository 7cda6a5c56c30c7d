// 100 000 grades inserted in one transaction: through the store layer (companions, integrity
// check, worker job, awaited) against the same rows through SQLiteCpp directly.
#include "core/database/app_database.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using namespace korvane;

namespace {

// Compares two ways of writing the same 100 000 rows to a new SQLite file: through the
// application's store layer, which is asynchronous, and through plain SQLiteCpp calls. Small
// coroutine helpers let a benchmark block on a store task by running the Qt event loop until it
// ends. Each benchmark keeps its shortest time in a global, and main prints both with their ratio
// once the runs are over.
constexpr int kRows = 100000;
// Starts at the largest double so that the first measure replaces it. A value still at that
// maximum means the benchmark did not run, which main checks.
double bestLayerMs = std::numeric_limits<double>::max();
double bestDirectMs = std::numeric_limits<double>::max();

// Holds what a finished task leaves behind. A void task stores a bool, since std::optional cannot
// hold void; on failure the value stays empty and error is set.
template <typename T> struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
};

// Awaits the task and turns its result or exception into plain data. done is set last on both
// paths, so whoever sees it true can read the rest. The outcome must outlive this coroutine, as it
// is reached through a raw pointer.
template <typename T> QCoro::Task<> drive(QCoro::Task<T> task, Outcome<T>* outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value = true;
        } else {
            outcome->value = co_await std::move(task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

// Blocks the caller while still handling events, so a task that resumes through the event loop can
// make progress. It does not return before done is true, which keeps the local outcome valid for
// the driver. A stored exception is thrown again here, in the caller. It needs a QCoreApplication.
template <typename T> T runTask(QCoro::Task<T> task) {
    Outcome<T> outcome;
    auto driver = drive<T>(std::move(task), &outcome);
    while (!outcome.done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

struct Grade {
    std::string id, eleve, matiereClasse, periode, encodeePar;
    double valeur;
    bool absent;
    qint64 updatedAt;
};

std::vector<Grade> grades() {
    std::vector<Grade> out;
    out.reserve(kRows);
    // Row 0 is marked absent, then every 17th row; grades cycle from 10 to 20 and the rows share
    // 12 subject ids.
    for (int i = 0; i < kRows; ++i)
        out.push_back({"note_" + std::to_string(i), "eleve_" + std::to_string(i),
                       "mc_" + std::to_string(i % 12), "periode_1", "user_1", 10.0 + (i % 11), i % 17 == 0,
                       1704067200});
    return out;
}

void BM_InsertThroughLayer(benchmark::State& state) {
    const auto data = grades();
    for (auto _ : state) {
        state.PauseTiming();
        // A new folder per round means the same ids never meet rows from an earlier one. It is
        // declared before the database, so it is removed after the database object is gone.
        QTemporaryDir dir;
        AppDatabase db([folder = dir.path()] { return folder; });
        // Any set-up triggered by a first statement is paid here, while the timer is paused.
        runTask(db.execute(QStringLiteral("SELECT 1")));
        std::vector<NotesTableCompanion> companions;
        companions.reserve(data.size());
        for (const Grade& g : data) {
            NotesTableCompanion n;
            n.id = QString::fromStdString(g.id);
            n.eleveId = QString::fromStdString(g.eleve);
            n.matiereClasseId = QString::fromStdString(g.matiereClasse);
            n.periodeId = QString::fromStdString(g.periode);
            n.valeur = g.valeur;
            n.encodeePar = QString::fromStdString(g.encodeePar);
            // An empty optional gives a null observation, matching the NULL bound in the direct
            // version.
            n.observation = std::optional<QString>();
            n.absent = g.absent;
            // UTC: a local date-time costs a time-zone lookup per conversion, whoever converts it.
            n.updatedAt = QDateTime::fromSecsSinceEpoch(g.updatedAt, Qt::UTC);
            companions.push_back(std::move(n));
        }
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        // The list is moved in, which is why it is rebuilt each round. The wait for the task to
        // finish is part of the measure.
        runTask(db.insertAll(std::move(companions)));
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Keeping the minimum drops rounds slowed by other work: 900, 700 and 750 ms give 700.
        bestLayerMs = std::min(bestLayerMs, ms);

        state.PauseTiming();
        db.close();
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}

void BM_InsertDirect(benchmark::State& state) {
    const auto data = grades();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        SQLite::Database db((dir.path() + QStringLiteral("/direct.sqlite")).toStdString(),
                            SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The journal the application's database uses.
        db.exec("PRAGMA journal_mode = WAL");
        db.exec("PRAGMA synchronous = FULL");
        // Uses the application's own table definition, so both versions write to the same columns.
        db.exec(NotesTable::info().createTableSql().toStdString());
        state.ResumeTiming();

        // The clock starts before the transaction opens and the statement is prepared, so both are
        // counted.
        const auto start = std::chrono::steady_clock::now();
        // Rolls back when destroyed without a commit, so an exception in the loop leaves no rows.
        SQLite::Transaction tx(db);
        SQLite::Statement insert(db,
                                 "INSERT INTO \"notes\" (\"id\", \"eleve_id\", \"matiere_classe_id\", "
                                 "\"periode_id\", \"valeur\", \"encodee_par\", \"observation\", \"absent\", "
                                 "\"updated_at\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const Grade& g : data) {
            // Parameters are numbered from 1 and must follow the column order in the SQL above.
            insert.bind(1, g.id);
            insert.bind(2, g.eleve);
            insert.bind(3, g.matiereClasse);
            insert.bind(4, g.periode);
            insert.bind(5, g.valeur);
            insert.bind(6, g.encodeePar);
            // bind() with an index and no value binds NULL.
            insert.bind(7);
            insert.bind(8, g.absent ? 1 : 0);
            insert.bind(9, static_cast<int64_t>(g.updatedAt));
            insert.exec();
            // A statement must be reset before it can run again; the next turn then overwrites all
            // nine bindings.
            insert.reset();
        }
        // Timed as well, since the commit is where the rows are made durable.
        tx.commit();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        bestDirectMs = std::min(bestDirectMs, ms);
    }
    state.counters["rows"] = kRows;
}

BENCHMARK(BM_InsertThroughLayer)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertDirect)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The ratio needs both measures, so nothing is printed when a filter has left one out.
    if (bestLayerMs < std::numeric_limits<double>::max() && bestDirectMs < std::numeric_limits<double>::max())
        std::printf("100000 rows in one transaction: layer %.1f ms, SQLiteCpp directly %.1f ms, ratio %.2f\n",
                    bestLayerMs, bestDirectMs, bestLayerMs / bestDirectMs);
    return 0;
}
