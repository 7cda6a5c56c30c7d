// One typed character in the student list's search field over 50 000 local students offline:
// from the filter change to the reset of the list's model (search, class labels, model), against
// the repository's search alone. The ratio is what the page adds to the search.
#include "bench/support/bench_support.h"
#include "bench/support/students_store.h"
#include "core/database/app_database.h"
#include "core/widgets/eleve_card.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/eleves/data/repositories/eleve_repository_impl.h"
#include "features/eleves/presentation/pages/eleves_list_page.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "framework/state/provider_scope.h"
#include "support/async_test.h"

#include <QApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace korvane;

namespace {

// Times a repository search alone, then the same search driven through a live ElevesListPage by
// changing its filter provider. Both use the repository of one shared store, so the difference
// between the two times is the page's own work. The repository benchmark runs first so that its
// time is ready as the divisor.
const QString kRecherche = QStringLiteral("hadiza");

using Fixture = bench::StudentsStore;

Fixture* fx = nullptr;
std::map<std::string, double> nsPerIteration;

void BM_Repository_Recherche(benchmark::State& state) {
    std::size_t n = 0;
    bench::timed(state, nsPerIteration, "repo", [&] {
        n = test::run(fx->repository->rechercher({.recherche = kRecherche})).value().size();
    });
    state.counters["rows"] = double(n);
}

void BM_Page_CaractereTape(benchmark::State& state) {
    // The overrides make the page read the store's repositories, the same object that
    // BM_Repository_Recherche calls directly.
    state::ProviderScope scope({eleveRepositoryProvider.overrideWithValue(fx->repository),
                                classeRepositoryProvider.overrideWithValue(fx->classes)});
    ElevesListPage page(scope);
    page.resize(1280, 720);
    page.show();
    // Lets the first load finish before the timing starts; otherwise its model reset could end the
    // first iteration early.
    test::spinUntil([&] { return page.etatCorps() != "chargement"; }, 60000);
    auto& filtre = scope.read(filtreElevesProvider.notifier());
    // Flipped before use, so the first iteration searches "hadiz" and the second "hadiza". The
    // filter therefore differs from the previous one each time.
    bool court = false;
    int rows = 0;
    bench::timed(state, nsPerIteration, "page", [&] {
        // "hadiz" and "hadiza" in turn: one character typed or erased.
        court = !court;
        QEventLoop boucle;
        // Connected before the filter is set. The wait relies on the reset arriving while exec is
        // running, since a quit sent earlier has no effect. The connection ends with the local
        // loop, so none pile up.
        QObject::connect(page.modele(), &QAbstractItemModel::modelReset, &boucle, &QEventLoop::quit);
        filtre.set(FiltreEleves{.recherche = court ? kRecherche.chopped(1) : kRecherche});
        boucle.exec();
        rows = page.modele()->rowCount();
    });
    // Belongs to the last iteration, whichever of the two words that was.
    state.counters["rows"] = double(rows);
    if (nsPerIteration.count("repo"))
        state.counters["ratio_vs_repo"] = nsPerIteration["page"] / nsPerIteration["repo"];
}

BENCHMARK(BM_Repository_Recherche)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Page_CaractereTape)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bench::runWithShared(argc, argv, fx);
    if (nsPerIteration.count("page") && nsPerIteration.count("repo"))
        std::printf("One typed character over 50 000 students offline: page %.2f ms, repository %.2f ms, "
                    "ratio %.2f\n",
                    nsPerIteration["page"] / 1e6, nsPerIteration["repo"] / 1e6,
                    nsPerIteration["page"] / nsPerIteration["repo"]);
    return 0;
}
