// The fees repository's two local roads against their floor: an offline payment (the payment,
// its allocation and its queue entry in one transaction) against the same statements through
// SQLiteCpp, and the local road of a financial file with 500 payments against the data-access
// object's reads alone.
#include "bench/support/bench_support.h"
#include "bench/support/offline_client.h"
#include "core/database/app_database.h"
#include "core/database/daos/eleves_dao.h"
#include "core/database/daos/frais_dao.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/school_register/eleve_dto.h"
#include "core/school_register/eleve_mappers.h"
#include "features/frais/data/datasources/frais_local_data_source.h"
#include "features/frais/data/datasources/frais_remote_data_source.h"
#include "features/frais/data/repositories/frais_repository_impl.h"
#include "support/async_test.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace korvane;

namespace {

// Fills a temporary database with one student's financial file, then times two operations through
// the repository and through a lower layer that touches the same tables. The payment pair writes,
// with the raw side using its own SQLite connection to the same file; the file pair only reads.
// Times are kept in nsPerIteration by key, and the lower layer is registered first in each pair so
// that its time is there when the ratio is computed.
constexpr int kPaiementsDossier = 500;
const QString kAnnee = QStringLiteral("2025-2026");

// Splits the amount so that the two allocations always add up to it, odd amounts included: 1001
// gives 500 and 501. No id or receipt number is set; the fixture adds them for the payments it
// stores.
Paiement paiement(const QString& eleveId, qint64 montant, const QDateTime& date) {
    return Paiement{.eleveId = eleveId,
                    .anneeAcademique = kAnnee,
                    .etablissementId = QStringLiteral("etab_1"),
                    .montantTotal = montant,
                    .datePaiement = date,
                    .encaissePar = QStringLiteral("u1"),
                    .allocations = {AllocationPaiement{QStringLiteral("g1_l0"), montant / 2},
                                    AllocationPaiement{QStringLiteral("g1_l1"), montant - montant / 2}}};
}

struct Fixture {
    // Declared first so that it is destroyed last: the directory must outlive the database whose
    // file it contains.
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<FraisLocalDataSourceImpl> local;
    std::unique_ptr<FraisRepositoryImpl> repository;
    // Kept for BM_Raw_PaiementHorsLigne, which opens the file a second time by name.
    std::string path;

    Fixture() {
        db = std::make_shared<AppDatabase>([f = dir.path()] { return f; });
        // Must be the name AppDatabase gives its file, because the raw connection opens it without
        // the create flag and fails if it is not there.
        path = QDir(dir.path()).filePath(QStringLiteral("korvane.sqlite")).toStdString();
        local = std::make_shared<FraisLocalDataSourceImpl>(db);
        // The unreachable API and the offline connectivity together hold the repository to its
        // local road, so no network time enters the figures.
        auto api = bench::unreachableApi();
        repository = std::make_unique<FraisRepositoryImpl>(std::make_shared<FraisRemoteDataSourceImpl>(api),
                                                           local, bench::offlineConnectivity(),
                                                           std::make_shared<SyncQueueDao>(*db));

        // The one student whose file is read; the id "dossier" is repeated in both file
        // benchmarks.
        EleveDto eleve;
        eleve.id = QStringLiteral("dossier");
        eleve.matricule = QStringLiteral("25-9999");
        eleve.nom = QStringLiteral("Diallo");
        eleve.prenoms = QStringLiteral("Awa");
        eleve.dateNaissance = QDateTime(QDate(2012, 2, 29), QTime(0, 0));
        eleve.sexe = QStringLiteral("F");
        eleve.etablissementId = QStringLiteral("etab_1");
        eleve.classeId = QStringLiteral("c1");
        eleve.statut = QStringLiteral("inscrit");
        eleve.dateInscription = QDateTime(QDate(2025, 9, 15), QTime(8, 0));
        test::run(ElevesDao(*db).upsert(EleveDtoMapper::toCompanion(eleve)));
        // Three grids of six lines for the same year. The DAO benchmark lists grids by year, not
        // by class, so it reads all 18 lines although the student is in c1 only.
        for (const char* classe : {"c0", "c1", "c2"}) {
            GrilleTarifaire g{.id = QStringLiteral("g_") + classe,
                              .classeId = QString::fromLatin1(classe),
                              .anneeAcademique = kAnnee,
                              .etablissementId = QStringLiteral("etab_1")};
            for (int i = 0; i < 6; ++i)
                g.lignes.push_back({.id = g.id + QStringLiteral("_l%1").arg(i),
                                    .type = TypeFrais::scolarite,
                                    .libelle = QStringLiteral("Ligne %1").arg(i),
                                    .montant = 20000,
                                    .ordre = i});
            test::run(local->cacherGrille(g));
        }
        const QDateTime debut(QDate(2025, 9, 20), QTime(8, 0), Qt::UTC);
        // Amounts run from 1000 to 1499 and the dates are one hour apart, so no two payments share
        // an amount or a date.
        for (int i = 0; i < kPaiementsDossier; ++i) {
            Paiement p = paiement(QStringLiteral("dossier"), 1000 + i, debut.addSecs(i * 3600));
            p.id = QStringLiteral("pd_%1").arg(i);
            p.numeroRecu = QStringLiteral("R-%1").arg(i);
            test::run(local->cacherPaiement(p));
        }
    }
};

Fixture* fx = nullptr;
std::map<std::string, double> nsPerIteration;

// Adds no counter unless both times exist, for example when a filter runs only one benchmark of
// the pair.
void ratio(benchmark::State& state, const std::string& mine, const std::string& floor) {
    if (nsPerIteration.count(mine) && nsPerIteration.count(floor))
        state.counters["ratio"] = nsPerIteration[mine] / nsPerIteration[floor];
}

// The offline payment's statements, bound by hand: upsert the payment, replace its allocations,
// append the queue entry, in one transaction.
void BM_Raw_PaiementHorsLigne(benchmark::State& state) {
    SQLite::Database raw(fx->path, SQLite::OPEN_READWRITE);
    // The application's connection has the same file open, so a lock it holds is waited for, up to
    // five seconds, instead of failing the statement at once.
    raw.exec("PRAGMA busy_timeout = 5000");
    // The same durability as the application's own connection.
    const qint64 synchronous = test::run(fx->db->run(
        [](sql::Connection& c) { return c.queryValue(QStringLiteral("PRAGMA synchronous")).integer(); }));
    // This setting belongs to a connection, not to the file, so it has to be copied over. With a
    // different level the two sides would pay for different amounts of disk syncing and the ratio
    // would mean little.
    raw.exec("PRAGMA synchronous = " + std::to_string(synchronous));
    // The statements are prepared once, outside the timing. This one has twelve placeholders: ten
    // for the leading columns, then eight literal NULLs, then the two timestamps as 11 and 12.
    SQLite::Statement upsert(
        raw,
        "INSERT INTO paiements (id, numero_recu, eleve_id, etablissement_id, annee_academique, "
        "montant_total, "
        "mode, statut, date_paiement, encaisse_par, cree_par, reference_transaction, "
        "numero_telephone_emetteur, observations, date_validation, valide_par, date_annulation, "
        "motif_annulation, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, NULL, NULL, "
        "NULL, NULL, NULL, NULL, NULL, ?, ?) ON CONFLICT(id) DO UPDATE SET numero_recu = "
        "excluded.numero_recu, "
        "montant_total = excluded.montant_total, updated_at = excluded.updated_at");
    // Replacing the allocations means deleting first. For a new payment this finds nothing, but it
    // is part of the work being compared.
    SQLite::Statement efface(raw, "DELETE FROM imputations_paiements WHERE paiement_id = ?");
    SQLite::Statement imputation(raw, "INSERT INTO imputations_paiements (id, paiement_id, grille_ligne_id, "
                                      "montant_impute, ordre, created_at) VALUES (?, ?, ?, ?, ?, ?)");
    SQLite::Statement file(raw,
                           "INSERT INTO sync_queue (entity_type, entity_id, operation, payload, timestamp) "
                           "VALUES ('paiement', ?, 'create', ?, ?)");
    const std::string payload(620, 'x');
    // Restarts at 0 whenever the library calls this function again to settle the iteration count.
    // The id raw_0 then already exists, so the upsert takes its update branch and the delete
    // removes the two earlier allocations.
    int n = 0;
    bench::timed(state, nsPerIteration, "raw_paiement", [&] {
        const std::string id = "raw_" + std::to_string(n++);
        // n has already been incremented, so the first value is 1760083201.
        const int64_t now = 1760083200 + n;
        // Rolls back when destroyed without a commit, so an exec that throws leaves no
        // half-written payment.
        SQLite::Transaction tx(raw);
        upsert.bind(1, id);
        upsert.bind(2, "PROV-" + id);
        upsert.bind(3, "e1");
        upsert.bind(4, "etab_1");
        upsert.bind(5, "2025-2026");
        upsert.bind(6, int64_t(10000));
        upsert.bind(7, "especes");
        upsert.bind(8, "enregistre");
        upsert.bind(9, now);
        upsert.bind(10, "u1");
        upsert.bind(11, now);
        upsert.bind(12, now);
        upsert.exec();
        // SQLite refuses new bindings on a statement that has been executed and not reset, so each
        // exec is followed by a reset before the next iteration binds again.
        upsert.reset();
        efface.bind(1, id);
        efface.exec();
        efface.reset();
        // Two allocations of 5000 make up the 10000 bound above, the same split paiement gives the
        // repository side.
        for (int k = 0; k < 2; ++k) {
            imputation.bind(1, id + "_imp_" + std::to_string(k));
            imputation.bind(2, id);
            imputation.bind(3, "g1_l" + std::to_string(k));
            imputation.bind(4, int64_t(5000));
            imputation.bind(5, k);
            imputation.bind(6, now);
            imputation.exec();
            imputation.reset();
        }
        file.bind(1, id);
        file.bind(2, payload);
        // The queue's timestamp is a thousand times the one stored with the payment: 1760083201
        // becomes 1760083201000.
        file.bind(3, now * 1000);
        file.exec();
        file.reset();
        // Inside the timed body, because the commit is where the write reaches the disk under the
        // copied synchronous level.
        tx.commit();
    });
}

void BM_Repository_PaiementHorsLigne(benchmark::State& state) {
    // One fixed date for all iterations; only the construction of the payment itself is repeated
    // in the loop.
    const QDateTime date(QDate(2025, 10, 1), QTime(8, 0), Qt::UTC);
    bench::timed(state, nsPerIteration, "repo_paiement", [&] {
        const auto result =
            test::run(fx->repository->enregistrerPaiement(paiement(QStringLiteral("e1"), 10000, date)));
        benchmark::DoNotOptimize(result.isSuccess());
    });
    ratio(state, "repo_paiement", "raw_paiement");
}

// What the local road reads, through the data-access objects alone, in one job.
void BM_Dao_DossierLocal(benchmark::State& state) {
    const FraisDao frais(*fx->db);
    const ElevesDao eleves(*fx->db);
    std::size_t n = 0;
    bench::timed(state, nsPerIteration, "dao_dossier", [&] {
        // All the reads share one job on one connection, so the cost of handing work to the
        // database is paid once.
        n = test::run(fx->db->run([&](sql::Connection& c) {
            std::size_t lus = 0;
            const auto eleve = eleves.findById(c, QStringLiteral("dossier"));
            QStringList grilles;
            // The grid ids are gathered first so that their lines come back from one call rather
            // than one per grid. Payments and their allocations follow the same pattern.
            for (const GrilleTarifaireRow& g : frais.listerGrilles(c, kAnnee))
                grilles.push_back(g.id());
            // Without the student no lines are read and the count just comes out lower, so the
            // rows counter shows whether the fixture was found.
            lus += eleve ? frais.findLignesGrilles(c, grilles).size() : 0;
            lus += frais.findBoursesRemises(c, QStringLiteral("dossier"), kAnnee, QStringLiteral("bourse"))
                       .size();
            lus += frais.findBoursesRemises(c, QStringLiteral("dossier"), kAnnee, QStringLiteral("remise"))
                       .size();
            QStringList paiements;
            for (const PaiementRow& p : frais.findPaiementsEleve(c, QStringLiteral("dossier"), kAnnee))
                paiements.push_back(p.id());
            lus += paiements.size() + frais.findImputationsPaiements(c, paiements).size();
            return lus;
        }));
    });
    // From what the fixture stores, 18 grid lines, 500 payments and two allocations for each make
    // 1518; it adds no scholarship or discount.
    state.counters["rows"] = double(n);
}

void BM_Repository_DossierLocal(benchmark::State& state) {
    std::size_t n = 0;
    bench::timed(state, nsPerIteration, "repo_dossier", [&] {
        const auto result = test::run(fx->repository->obtenirDossierEleve(kAnnee, QStringLiteral("dossier")));
        n = result.value().paiements().size();
    });
    // Counts payments alone, so it is not comparable with the rows counter of the DAO benchmark.
    state.counters["payments"] = double(n);
    ratio(state, "repo_dossier", "dao_dossier");
}

// The floor of each pair has to stay above its repository benchmark, or ratio finds no divisor.
BENCHMARK(BM_Raw_PaiementHorsLigne)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_Repository_PaiementHorsLigne)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_Dao_DossierLocal)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Repository_DossierLocal)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Prints nothing unless both keys were measured. Times are kept in nanoseconds, hence the division
// by 1e6 for milliseconds.
void report(const char* what, const std::string& mine, const std::string& floor, const char* floorName) {
    if (nsPerIteration.count(mine) && nsPerIteration.count(floor))
        std::printf("%s: repository %.3f ms, %s %.3f ms, ratio %.2f\n", what, nsPerIteration[mine] / 1e6,
                    floorName, nsPerIteration[floor] / 1e6, nsPerIteration[mine] / nsPerIteration[floor]);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::runWithShared(argc, argv, fx);
    // Reported in milliseconds although this pair is registered in microseconds, so 250 in the
    // benchmark table appears here as 0.250.
    report("Offline payment with its queue entry", "repo_paiement", "raw_paiement", "SQLiteCpp");
    report("Local financial file with 500 payments", "repo_dossier", "dao_dossier", "DAO reads");
    return 0;
}
