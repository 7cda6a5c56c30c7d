// The student repository's offline search against the data-access object alone, over 50 000 local
// students with two parents each. The repository also asks for connectivity and hydrates every
// student with its parents and their kinship; the ratio is the price of that. The head of
// establishment's read adds the account's kept grant and the establishment's rows.
#include "bench/support/bench_support.h"
#include "bench/support/students_store.h"
#include "core/database/app_database.h"
#include "core/database/daos/eleves_dao.h"
#include "features/eleves/data/repositories/eleve_repository_impl.h"
#include "support/async_test.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace korvane;

namespace {

// Times the same two reads, a text search and the full list, once through ElevesDao and once
// through the repository, over one shared store. Each benchmark gives bench::timed a short key,
// and nsPerIteration is then read under that key to work out the ratios, first as benchmark
// counters and again as the lines main prints at the end. The DAO benchmarks are registered ahead
// of the repository ones because a ratio can only be computed once its divisor is there.
const QString kRecherche = QStringLiteral("hadiza");

using Fixture = bench::StudentsStore;

// Starts null and is dereferenced without a check in the benchmarks, so they can only run under
// bench::runWithShared, to which main hands it.
Fixture* fx = nullptr;
// A benchmark left out of a run has no entry here. Readers therefore test count first, since
// operator[] would insert a zero and the ratio would divide by it.
std::map<std::string, double> nsPerIteration;

// Leaves the counter out when either key is absent. With 30 ms kept for repo and 10 ms for dao the
// counter reads 3.
void ratio(benchmark::State& state, const std::string& repo, const std::string& dao) {
    if (nsPerIteration.count(repo) && nsPerIteration.count(dao))
        state.counters["ratio_vs_dao"] = nsPerIteration[repo] / nsPerIteration[dao];
}

// Counts links, not distinct people: a parent listed under two students adds two.
std::size_t parentsOf(const std::vector<Eleve>& eleves) {
    std::size_t n = 0;
    for (const Eleve& e : eleves)
        n += e.parents.size();
    return n;
}

void BM_Dao_RechercheTexte(benchmark::State& state) {
    // Built before the timing so that only the query and the wait for it are measured.
    ElevesDao dao(*fx->db);
    std::size_t n = 0;
    bench::timed(state, nsPerIteration, "dao_texte",
                 [&] { n = test::run(dao.rechercher({.recherche = kRecherche})).size(); });
    state.counters["rows"] = double(n);
}

void BM_Repository_RechercheTexte(benchmark::State& state) {
    std::size_t n = 0;
    std::size_t parents = 0;
    bench::timed(state, nsPerIteration, "repo_texte", [&] {
        // Both counters come from this one result, and each iteration overwrites them, so they
        // describe the last search rather than a sum.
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
    // An empty filter asks for the full list.
    bench::timed(state, nsPerIteration, "dao_liste", [&] { n = test::run(dao.rechercher({})).size(); });
    state.counters["rows"] = double(n);
}

void BM_Repository_ListeComplete(benchmark::State& state) {
    std::size_t n = 0;
    std::size_t parents = 0;
    bench::timed(state, nsPerIteration, "repo_liste", [&] {
        const auto result = test::run(fx->repository->rechercher({}));
        n = result.value().size();
        parents = parentsOf(result.value());
    });
    state.counters["rows"] = double(n);
    state.counters["parents"] = double(parents);
    ratio(state, "repo_liste", "dao_liste");
}

// The full list read by a head of establishment granted the students: the kept grant and the
// rows of the establishment, against the same read with nothing checked.
void BM_Repository_ListeCompleteChef(benchmark::State& state) {
    std::size_t n = 0;
    bench::timed(state, nsPerIteration, "repo_liste_chef", [&] {
        const auto result = test::run(fx->headsRepository->rechercher({}));
        n = result.value().size();
    });
    state.counters["rows"] = double(n);
    // The divisor here is the unchecked repository list, not the DAO, so this benchmark has to
    // stay registered after BM_Repository_ListeComplete.
    if (nsPerIteration.count("repo_liste") && nsPerIteration.count("repo_liste_chef"))
        state.counters["ratio_vs_repo"] = nsPerIteration["repo_liste_chef"] / nsPerIteration["repo_liste"];
}

// Registration order is run order: keep each divisor above the benchmark that uses it.
BENCHMARK(BM_Dao_RechercheTexte)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Repository_RechercheTexte)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Dao_ListeComplete)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Repository_ListeComplete)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Repository_ListeCompleteChef)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
    // The keys must match the strings given to bench::timed exactly; a misspelt one prints
    // nothing.
    report("Offline search \"hadiza\" over 50 000 students", "repo_texte", "dao_texte");
    report("Offline list of 50 000 students", "repo_liste", "dao_liste");
    if (nsPerIteration.count("repo_liste_chef") && nsPerIteration.count("repo_liste"))
        std::printf("Offline list of 50 000 students for a head of establishment: %.2f ms, ratio %.2f to the "
                    "list with nothing checked\n",
                    nsPerIteration["repo_liste_chef"] / 1e6,
                    nsPerIteration["repo_liste_chef"] / nsPerIteration["repo_liste"]);
    return 0;
}
