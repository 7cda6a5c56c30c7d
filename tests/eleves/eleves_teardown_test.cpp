// The end of a provider scope while a student search still waits on the store, as the end of the
// program brings it: the store's worker has ended when the scope's end returns, and nothing of the
// search runs afterwards.
#include "features/eleves/domain/usecases/eleves_usecases.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "support/eleves_fixture.h"
#include "support/thread_end.h"

#include <atomic>
#include <future>
#include <thread>

namespace korvane::test {
namespace {

class ElevesTeardown : public AppScopeFixture {};

// The store's worker runs a job of the test; the search's own job waits behind it. The running job
// is let go from another thread once the scope's end has begun closing the store: it ends, and
// the search's job is dropped.
TEST_F(ElevesTeardown, AScopeEndingWhileASearchWaitsOnTheStoreEndsTheWorkerAndRunsNothingOfTheSearch) {
    connectivity->setOnline(false);
    const auto store = database();
    ThreadEnd worker;
    std::atomic<bool> running{false};
    std::promise<void> letGo;
    std::shared_future<void> held = letGo.get_future().share();
    auto holding = start(store->run([worker, &running, held](sql::Connection&) {
        worker.arm();
        running = true;
        held.wait();
    }));
    ASSERT_TRUE(spinUntil([&] { return running.load(); }));

    {
        auto listening = scope->listen(elevesListeProvider, [](const auto&) {});
        EXPECT_EQ(scope->pendingTasks(), 1u);
        EXPECT_TRUE(read(elevesListeProvider).isLoading());
    }
    const qint64 statements = store->statementCount();

    std::thread releaser([&store, &letGo] {
        while (!store->isClosed())
            std::this_thread::yield();
        letGo.set_value();
    });
    scope.reset();
    releaser.join();

    EXPECT_TRUE(store->isClosed());
    EXPECT_TRUE(worker.ended());
    drainEvents();
    EXPECT_EQ(store->statementCount(), statements);
    EXPECT_FALSE(holding.done());
}

} // namespace
} // namespace korvane::test
