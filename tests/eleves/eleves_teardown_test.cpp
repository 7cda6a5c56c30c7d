// The end of a provider scope while a student search still waits on the store, as the end of the
// program brings it: the search ends later on what it holds and its answer goes nowhere.
#include "features/eleves/domain/usecases/eleves_usecases.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "support/eleves_fixture.h"

#include <future>
#include <thread>

namespace korvane::test {
namespace {

class ElevesTeardown : public AppScopeFixture {};

// The store's worker is held by a job of the test; the search's own job waits behind it. The
// job is let go from another thread while the scope ends (the scope closes the store, and
// closing waits for the jobs already given), so the two meet in any order.
TEST_F(ElevesTeardown, AScopeEndingWhileASearchWaitsOnTheStoreLeavesTheSearchToEndOnWhatItHolds) {
    connectivity->setOnline(false);
    const auto store = database();
    std::promise<void> letGo;
    std::shared_future<void> held = letGo.get_future().share();
    auto holding = start(store->run([held](sql::Connection&) { held.wait(); }));

    const std::weak_ptr<RechercherElevesUseCase> useCase = read(rechercherElevesUseCaseProvider);
    {
        auto listening = scope->listen(elevesListeProvider, [](const auto&) {});
        EXPECT_EQ(scope->pendingTasks(), 1u);
        EXPECT_TRUE(read(elevesListeProvider).isLoading());
    }

    std::promise<void> ending;
    std::thread releaser([signal = ending.get_future(), &letGo]() mutable {
        signal.wait();
        letGo.set_value();
    });
    ending.set_value();
    scope.reset();
    releaser.join();

    // Everything the search used is released once it has ended.
    ASSERT_TRUE(spinUntil([&] { return useCase.expired() && holding.done(); }));
    EXPECT_TRUE(store->isClosed());
}

} // namespace
} // namespace korvane::test
