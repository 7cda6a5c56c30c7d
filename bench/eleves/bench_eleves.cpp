// The student repository's offline search against the data-access object alone, over 50 000 local
// students with two parents each. The repository also asks for connectivity and hydrates every
// student with its parents and their kinship; the ratio is the price of that.
#include "bench/support/bench_support.h"
#include "core/auth/in_memory_secure_storage.h"
#include "core/auth/token_storage.h"
#include "core/database/app_database.h"
#include "core/database/daos/eleves_dao.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/network/api_client.h"
#include "core/network/connectivity_service.h"
#include "features/eleves/data/datasources/eleve_local_data_source.h"
#include "features/eleves/data/datasources/eleve_remote_data_source.h"
#include "features/eleves/data/repositories/eleve_repository_impl.h"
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

constexpr int kEleves = 50000;
const QString kRecherche = QStringLiteral("hadiza");

const char* const kNoms[] = {"Abdou",    "Issa",    "Maïga",   "Zongo",     "Kaboré", "Diallo", "Moussa",
                             "Oumarou",  "Sani",    "Hama",    "Garba",     "Touré",  "Souley", "Adamou",
                             "Boubacar", "Yacouba", "Ibrahim", "Mahamadou", "Kané",   "Djibo"};
const char* const kPrenoms[] = {"Awa",      "Aïchatou", "Fatouma", "Hadiza",     "Mariama",
                                "Rakia",    "Zeinabou", "Ali",     "Amadou",     "Boureima",
                                "Ousmane",  "Salou",    "Hamidou", "Rabiou",     "Nafissa",
                                "Balkissa", "Safiatou", "Abdoul",  "Souleymane", "Moctar"};

class Offline final : public ConnectivitySource {
public:
    QCoro::Task<ConnectivityKinds> current() override {
        ConnectivityKinds none{ConnectivityKind::none};
        co_return none;
    }
    state::Stream<ConnectivityKinds> changes() override { return changes_.stream(); }

private:
    state::StreamController<ConnectivityKinds> changes_;
};

struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<EleveRepositoryImpl> repository;

    Fixture() {
        db = std::make_shared<AppDatabase>([f = dir.path()] { return f; });
        test::run(db->execute(QStringLiteral("SELECT 1")));
        {
            SQLite::Database raw(QDir(dir.path()).filePath(QStringLiteral("korvane.sqlite")).toStdString(),
                                 SQLite::OPEN_READWRITE);
            SQLite::Transaction tx(raw);
            SQLite::Statement eleve(
                raw, "INSERT INTO eleves (id, matricule, nom, prenoms, date_naissance, sexe, "
                     "lieu_naissance, etablissement_id, classe_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
            SQLite::Statement parent(raw,
                                     "INSERT INTO parents (id, nom, prenoms, telephone) VALUES (?, ?, ?, ?)");
            SQLite::Statement lien(
                raw,
                "INSERT INTO parents_eleves (parent_id, eleve_id, lien, est_principal) VALUES (?, ?, ?, ?)");
            quint32 seed = 12345;
            auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
            for (int i = 0; i < kEleves; ++i) {
                const std::string id = "el" + std::to_string(i);
                const char* nom = kNoms[next() % 20];
                eleve.bind(1, id);
                eleve.bind(2, "M" + std::to_string(100000 + i));
                eleve.bind(3, nom);
                eleve.bind(4, kPrenoms[next() % 20]);
                eleve.bind(5, static_cast<int64_t>(1262304000 + (next() % 100000000)));
                eleve.bind(6, (next() % 2) ? "M" : "F");
                eleve.bind(7, "Niamey");
                eleve.bind(8, "e1");
                eleve.bind(9, "c" + std::to_string(next() % 200));
                eleve.exec();
                eleve.reset();
                for (int k = 0; k < 2; ++k) {
                    const std::string parentId = "par_" + std::to_string(i) + (k ? "_m" : "_p");
                    parent.bind(1, parentId);
                    parent.bind(2, nom);
                    parent.bind(3, kPrenoms[next() % 20]);
                    parent.bind(4, "9" + std::to_string(1000000 + i));
                    parent.exec();
                    parent.reset();
                    lien.bind(1, parentId);
                    lien.bind(2, id);
                    lien.bind(3, k ? "mere" : "pere");
                    lien.bind(4, k ? 0 : 1);
                    lien.exec();
                    lien.reset();
                }
            }
            tx.commit();
        }
        auto tokens = std::make_shared<TokenStorage>(std::make_shared<InMemorySecureStorage>());
        ApiClientConfig config;
        config.baseUrl = ApiBaseUrl::check(QStringLiteral("http://127.0.0.1:9/"));
        auto api = std::make_shared<ApiClient>(tokens, config);
        repository = std::make_unique<EleveRepositoryImpl>(
            std::make_shared<EleveRemoteDataSourceImpl>(api), std::make_shared<EleveLocalDataSourceImpl>(db),
            std::make_shared<ConnectivityService>(std::make_shared<Offline>()),
            std::make_shared<SyncQueueDao>(*db));
    }
};

Fixture* fx = nullptr;
std::map<std::string, double> nsPerIteration;

template <typename Body> void timed(benchmark::State& state, const std::string& name, Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    nsPerIteration[name] = bench::nsSince(start) / double(state.iterations());
}

void ratio(benchmark::State& state, const std::string& repo, const std::string& dao) {
    if (nsPerIteration.count(repo) && nsPerIteration.count(dao))
        state.counters["ratio_vs_dao"] = nsPerIteration[repo] / nsPerIteration[dao];
}

std::size_t parentsOf(const std::vector<Eleve>& eleves) {
    std::size_t n = 0;
    for (const Eleve& e : eleves)
        n += e.parents.size();
    return n;
}

void BM_Dao_RechercheTexte(benchmark::State& state) {
    ElevesDao dao(*fx->db);
    std::size_t n = 0;
    timed(state, "dao_texte", [&] { n = test::run(dao.rechercher({.recherche = kRecherche})).size(); });
    state.counters["rows"] = double(n);
}

void BM_Repository_RechercheTexte(benchmark::State& state) {
    std::size_t n = 0;
    std::size_t parents = 0;
    timed(state, "repo_texte", [&] {
        const auto result = test::run(fx->repository->rechercher({.recherche = kRecherche}));
        n = result.value().size();
        parents = parentsOf(result.value());
    });
    state.counters["rows"] = double(n);
    state.counters["parents"] = double(parents);
    ratio(state, "repo_texte", "dao_texte");
}

void BM_Dao_ListeComplete(benchmark::State& state) {
    ElevesDao dao(*fx->db);
    std::size_t n = 0;
    timed(state, "dao_liste", [&] { n = test::run(dao.rechercher({})).size(); });
    state.counters["rows"] = double(n);
}

void BM_Repository_ListeComplete(benchmark::State& state) {
    std::size_t n = 0;
    std::size_t parents = 0;
    timed(state, "repo_liste", [&] {
        const auto result = test::run(fx->repository->rechercher({}));
        n = result.value().size();
        parents = parentsOf(result.value());
    });
    state.counters["rows"] = double(n);
    state.counters["parents"] = double(parents);
    ratio(state, "repo_liste", "dao_liste");
}

BENCHMARK(BM_Dao_RechercheTexte)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Repository_RechercheTexte)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Dao_ListeComplete)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Repository_ListeComplete)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void report(const char* what, const std::string& repo, const std::string& dao) {
    if (nsPerIteration.count(repo) && nsPerIteration.count(dao))
        std::printf("%s: repository %.2f ms, ElevesDao %.2f ms, ratio %.2f\n", what,
                    nsPerIteration[repo] / 1e6, nsPerIteration[dao] / 1e6,
                    nsPerIteration[repo] / nsPerIteration[dao]);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::runWithShared(argc, argv, fx);
    report("Offline search \"hadiza\" over 50 000 students", "repo_texte", "dao_texte");
    report("Offline list of 50 000 students", "repo_liste", "dao_liste");
    return 0;
}
