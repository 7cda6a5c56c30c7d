// The schedule list's read: 500 local schedules of 10 lines each through the listing use case
// (offline, so the store alone answers) against the data-access object's schedule and line reads.
#include "bench/support/bench_support.h"
#include "bench/support/offline_client.h"
#include "core/database/app_database.h"
#include "core/database/daos/frais_dao.h"
#include "core/database/daos/sync_queue_dao.h"
#include "features/frais/data/datasources/frais_local_data_source.h"
#include "features/frais/data/datasources/frais_remote_data_source.h"
#include "features/frais/data/repositories/frais_repository_impl.h"
#include "features/frais/domain/usecases/frais_use_cases.h"
#include "support/async_test.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace korvane;

namespace {

// 500 schedules of 10 lines put 5 000 lines in the store. The summary text in main spells out both
// numbers, so it has to follow a change here.
constexpr int kGrilles = 500;
constexpr int kLignes = 10;
const QString kAnnee = QStringLiteral("2025-2026");

// Members are destroyed in reverse order: the use case and data source let go of the database
// first, and the temporary directory, declared first, is removed last. Moving dir below db would
// delete the folder while the database could still be open.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<FraisLocalDataSourceImpl> local;
    std::unique_ptr<ListerGrillesUseCase> useCase;

    Fixture() {
        db = std::make_shared<AppDatabase>([f = dir.path()] { return f; });
        local = std::make_shared<FraisLocalDataSourceImpl>(db);
        auto api = bench::unreachableApi();
        useCase = std::make_unique<ListerGrillesUseCase>(std::make_shared<FraisRepositoryImpl>(
            std::make_shared<FraisRemoteDataSourceImpl>(api), local, bench::offlineConnectivity(),
            std::make_shared<SyncQueueDao>(*db)));
        std::vector<GrilleTarifaire> grilles;
        for (int g = 0; g < kGrilles; ++g) {
            // Each schedule has its own class but all share kAnnee, the year both benchmarks ask
            // for, so a read by year covers the 500.
            GrilleTarifaire grille{.id = QStringLiteral("grille_%1").arg(g),
                                   .classeId = QStringLiteral("cls_%1").arg(g),
                                   .anneeAcademique = kAnnee,
                                   .etablissementId = QStringLiteral("etab_1"),
                                   .observations = QStringLiteral("Tarif %1").arg(g)};
            for (int i = 0; i < kLignes; ++i)
                grille.lignes.push_back({.id = grille.id + QStringLiteral("_l%1").arg(i),
                                         .type = i == 0 ? TypeFrais::inscription : TypeFrais::scolarite,
                                         .libelle = QStringLiteral("Tranche %1").arg(i),
                                         .montant = 15000 + i,
                                         .dateEcheance = QDateTime(QDate(2025, 10, 1 + i), QTime(0, 0)),
                                         .obligatoire = i % 4 != 3,
                                         .ordre = i});
            grilles.push_back(std::move(grille));
        }
        // Waits for the write to finish, so the benchmarks start on a filled store. The list is
        // moved since nothing reads it afterwards.
        test::run(local->cacherGrilles(std::move(grilles)));
    }
};

// Null until main passes it to runWithShared. The benchmarks dereference it unchecked, so they
// must run through that call.
Fixture* fx = nullptr;
// Filled under the keys "dao" and "usecase"; the ratio and the summary look the timings up by the
// same strings.
std::map<std::string, double> nsPerIteration;

// The schedule rows of the year and all their lines, read in one job: the floor.
void BM_Dao_ListerGrilles(benchmark::State& state) {
    const FraisDao frais(*fx->db);
    std::size_t n = 0;
    bench::timed(state, nsPerIteration, "dao", [&] {
        // Both reads share one connection within a single job: the first collects the schedule
        // ids, the second fetches the lines of those ids together instead of one query per
        // schedule.
        n = test::run(fx->db->run([&](sql::Connection& c) {
            QStringList ids;
            for (const GrilleTarifaireRow& g : frais.listerGrilles(c, kAnnee))
                ids.push_back(g.id());
            return frais.findLignesGrilles(c, ids).size();
        }));
    });
    state.counters["lines"] = double(n);
}

void BM_UseCase_ListerGrilles(benchmark::State& state) {
    std::size_t n = 0;
    bench::timed(state, nsPerIteration, "usecase", [&] {
        // The parameters are built inside the timed part, as a caller would do on each request;
        // next to the reads their cost is small.
        ListerGrillesParams params;
        params.anneeAcademique = kAnnee;
        const auto result = test::run(fx->useCase->call(params));
        n = result.value().size();
    });
    state.counters["schedules"] = double(n);
    // The key is checked first because operator[] would insert a zero for a missing "dao" and the
    // ratio would divide by it.
    if (nsPerIteration.count("dao"))
        state.counters["ratio"] = nsPerIteration["usecase"] / nsPerIteration["dao"];
}

// Registration order matters: the DAO runs first, so its time is known when the use case computes
// its ratio.
BENCHMARK(BM_Dao_ListerGrilles)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_UseCase_ListerGrilles)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::runWithShared(argc, argv, fx);
    // Both timings are needed, and a filtered run may leave one out. Dividing nanoseconds by 1e6
    // gives milliseconds.
    if (nsPerIteration.count("dao") && nsPerIteration.count("usecase"))
        std::printf("500 local schedules of 10 lines: use case %.3f ms, DAO reads %.3f ms, ratio %.2f\n",
                    nsPerIteration["usecase"] / 1e6, nsPerIteration["dao"] / 1e6,
                    nsPerIteration["usecase"] / nsPerIteration["dao"]);
    return 0;
}
