// The cash journal's list: 5 000 local payments of one period through the fees repository (rows,
// then every allocation in one pass, mapped to payments) against the data-access object's search
// alone (the payment rows, unmapped), each in one job.
#include "bench/support/bench_support.h"
#include "bench/support/offline_client.h"
#include "core/database/app_database.h"
#include "core/database/daos/frais_dao.h"
#include "core/database/daos/sync_queue_dao.h"
#include "features/frais/data/datasources/frais_local_data_source.h"
#include "features/frais/data/datasources/frais_remote_data_source.h"
#include "features/frais/data/models/paiement_mapper.h"
#include "features/frais/data/repositories/frais_repository_impl.h"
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

// Seeds a database in a temporary folder with one week of payments, then times two ways of reading
// that week back. Both benchmarks reach the fixture through the global fx, which main hands to
// bench::runWithShared, and take their period from its filter. Their times go into nsPerIteration,
// from which the ratio is computed. The DAO benchmark is registered first, so its figure is
// already there when the repository's benchmark looks for it.
constexpr int kPaiements = 5000;
const QDateTime kDebut(QDate(2025, 10, 6), QTime(0, 0), Qt::UTC);

// Member order matters: destruction runs backwards, so the repository and the fixture's hold on
// the database go before the temporary folder is deleted.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<FraisRepositoryImpl> repository;
    FiltrePaiements filtre;

    Fixture() {
        // The lambda owns a copy of the path, so it stays valid whenever the database calls it.
        db = std::make_shared<AppDatabase>([f = dir.path()] { return f; });
        auto api = bench::unreachableApi();
        repository = std::make_unique<FraisRepositoryImpl>(
            std::make_shared<FraisRemoteDataSourceImpl>(api), std::make_shared<FraisLocalDataSourceImpl>(db),
            bench::offlineConnectivity(), std::make_shared<SyncQueueDao>(*db));

        // A busy week: payments every two minutes, two allocations each, statuses and modes mixed.
        const FraisDao dao(*db);
        // A single transaction covers the whole seeding, so there is one commit instead of 5 000.
        test::run(db->transaction([dao](sql::Connection& c) {
            for (int i = 0; i < kPaiements; ++i) {
                // The second allocation takes the remainder, so odd amounts still add up: i = 3
                // gives 1003, split into 501 and 502.
                const qint64 montant = 1000 + i;
                Paiement p{
                    .id = QStringLiteral("p_%1").arg(i),
                    .numeroRecu = QStringLiteral("REC-2025-%1").arg(i, 5, 10, QLatin1Char('0')),
                    .eleveId = QStringLiteral("e_%1").arg(i % 700),
                    .anneeAcademique = QStringLiteral("2025-2026"),
                    .etablissementId = QStringLiteral("etab_1"),
                    .montantTotal = montant,
                    .mode = ModePaiement(ModePaiement::Value(i % 6)),
                    .statut = StatutPaiement(StatutPaiement::Value(i % 4)),
                    .datePaiement = kDebut.addSecs(i * 120),
                    .encaissePar = QStringLiteral("u1"),
                    .allocations = {AllocationPaiement{QStringLiteral("g1_l0"), montant / 2},
                                    AllocationPaiement{QStringLiteral("g1_l1"), montant - montant / 2}}};
                dao.enregistrerPaiementComplet(c, PaiementEntityMapper::toCompanion(p),
                                               PaiementEntityMapper::imputationsCompanions(p));
            }
        }));
        // The last payment falls 4999 * 120 = 599 880 s after the start, under the 604 800 s of
        // seven days, so the window covers the whole set.
        filtre.dateDebut = kDebut;
        filtre.dateFin = kDebut.addDays(7);
    }
};

Fixture* fx = nullptr;
// Nanoseconds per iteration, under the keys "dao" and "repo".
std::map<std::string, double> nsPerIteration;

void BM_Dao_RechercherPaiements(benchmark::State& state) {
    const FraisDao dao(*fx->db);
    PaiementFilterCriteria criteres;
    criteres.dateDebut = fx->filtre.dateDebut;
    criteres.dateFin = fx->filtre.dateFin;
    std::size_t n = 0;
    // The row count leaves the lambda through n, so the counter below shows how much the search
    // really returned.
    bench::timed(state, nsPerIteration, "dao",
                 [&] { n = test::run(dao.rechercherPaiements(criteres)).size(); });
    state.counters["rows"] = double(n);
}

void BM_Repository_JournalDeCaisse(benchmark::State& state) {
    std::size_t n = 0;
    bench::timed(state, nsPerIteration, "repo", [&] {
        // value() presumes a successful result; the benchmark has no branch for a failure.
        const auto result = test::run(fx->repository->rechercherPaiements(fx->filtre));
        n = result.value().size();
    });
    state.counters["payments"] = double(n);
    // A command-line filter can leave the DAO benchmark out. Without this test, operator[] would
    // insert a zero and the ratio would divide by it.
    if (nsPerIteration.count("dao"))
        state.counters["ratio"] = nsPerIteration["repo"] / nsPerIteration["dao"];
}

BENCHMARK(BM_Dao_RechercherPaiements)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Repository_JournalDeCaisse)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::runWithShared(argc, argv, fx);
    // The summary needs both figures; dividing by 1e6 turns nanoseconds into milliseconds.
    if (nsPerIteration.count("repo") && nsPerIteration.count("dao"))
        std::printf("Journal of %d payments: repository %.3f ms, DAO search %.3f ms, ratio %.2f\n",
                    kPaiements, nsPerIteration["repo"] / 1e6, nsPerIteration["dao"] / 1e6,
                    nsPerIteration["repo"] / nsPerIteration["dao"]);
    return 0;
}
