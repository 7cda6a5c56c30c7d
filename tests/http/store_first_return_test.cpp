// A value shown from the store while the service left requests unanswered (provisional, no late
// part on its way) is built afresh at the service's return, asking the service again: watched, at
// once; unwatched, at its next reading.

#include "core/network/service_reach.h"
#include "core/utils/bounded_wait.h"
#include "framework/async/wait_at_most.h"
#include "framework/state/provider.h"
#include "framework/state/provider_scope.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <memory>

using namespace korvane;
using namespace korvane::test;

namespace {

// The service's rows (2) once it answers, the store's (1) meanwhile; `asked` counts the times the
// service was asked.
QCoro::Task<int> readList(std::shared_ptr<ServiceReach> reach, std::shared_ptr<int> asked) {
    const bool answers = !reach->unanswered();
    if (answers)
        ++*asked;
    auto borne = finishedWithin([]() -> QCoro::Task<> { co_return; }(), async::noTimeLimit, reach);
    co_await std::move(borne);
    co_return answers ? 2 : 1;
}

} // namespace

TEST(StoreFirstReturn, AValueShownFromTheStoreDuringASilenceAsksAgainAtTheReturn) {
    const auto reach = std::make_shared<ServiceReach>();
    const auto askedCount = std::make_shared<int>(0);
    const int& asked = *askedCount;
    const state::FutureProvider<int> list(
        [reach, askedCount](state::Ref&) { return readList(reach, askedCount); });
    state::ProviderScope scope;

    reach->noteUnanswered(true);
    auto watched = scope.listen(list, [](const state::AsyncValue<int>&) {});
    ASSERT_TRUE(spinUntil([&] { return scope.read(list).hasValue(); }));
    EXPECT_EQ(scope.read(list).value(), 1);
    EXPECT_TRUE(scope.read(list).isProvisional());

    reach->noteAnswered();
    ASSERT_TRUE(spinUntil([&] { return asked == 1 && scope.read(list).hasValue(); }))
        << "the value stayed as the store gave it";
    EXPECT_EQ(scope.read(list).value(), 2);
    EXPECT_FALSE(scope.read(list).isProvisional());

    // Refreshed during another silence, then left: opened after the return, it asks.
    reach->noteUnanswered(true);
    scope.invalidate(list);
    ASSERT_TRUE(spinUntil([&] { return scope.read(list).hasValue() && scope.read(list).isProvisional(); }));
    watched.cancel();
    drainEvents();
    reach->noteAnswered();
    drainEvents();
    ASSERT_TRUE(spinUntil([&] { return scope.read(list).hasValue() && !scope.read(list).isLoading(); }));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(scope.read(list).value(), 2);
}
