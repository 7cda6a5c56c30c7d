#include "framework/async/cancellation.h"
#include "framework/state/family.h"
#include "framework/state/provider.h"
#include "support/async_test.h"
#include "support/gate.h"

#include <QString>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace korvane;
using namespace korvane::state;
using test::Gate;

namespace {

// Each build awaits the next gate of the list.
struct Gates {
    std::deque<Gate<int>> gates;
    int calls = 0;
    Gate<int>& next() {
        gates.emplace_back();
        ++calls;
        return gates.back();
    }
    void openAll(int value) {
        for (auto& g : gates)
            g.open(value);
    }
};

QString describe(const AsyncValue<int>& v) {
    return v.when([](int n) { return QStringLiteral("data %1").arg(n); },
                  [&] {
                      return v.hasValue() ? QStringLiteral("loading (%1)").arg(v.value())
                                          : QStringLiteral("loading");
                  },
                  [&](const std::exception_ptr&) { return QStringLiteral("error ") + v.errorMessage(); });
}

class Toggle : public Notifier<bool> {
public:
    bool build() override { return false; }
    void set(bool v) { setState(v); }
};

QCoro::Task<int> opened(Gate<int>* gate) {
    co_return co_await *gate;
}

// Waits for its gate, then reads `toggle` through a build that is gone by then: that throws,
// and the result is dropped anyway.
QCoro::Task<int> slowSum(Ref& ref, int base, Gate<int>* gate, NotifierProvider<Toggle> toggle) {
    const int answer = co_await *gate;
    const bool flag = ref.read(toggle);
    co_return base + answer + (flag ? 1 : 0);
}

} // namespace

TEST(FutureProvider, IsLoadingThenDataOrError) {
    Gates g;
    FutureProvider<int> total([&](Ref&) { return opened(&g.next()); });
    ProviderScope scope;
    QStringList heard;
    auto subscription = scope.listen(total, [&](const AsyncValue<int>& v) { heard << describe(v); });
    EXPECT_EQ(describe(scope.read(total)), "loading");
    g.gates[0].open(12);
    EXPECT_EQ(describe(scope.read(total)), "data 12");

    scope.invalidate(total);
    test::drainEvents();
    g.gates[1].fail(std::make_exception_ptr(std::runtime_error("Délai dépassé")));
    EXPECT_EQ(describe(scope.read(total)), "error Délai dépassé");
    EXPECT_EQ(heard, QStringList({"data 12", "loading", "error Délai dépassé"}));
}

TEST(FutureProvider, DropsAStaleCompletion) {
    Gates g;
    FutureProvider<int> total([&](Ref&) { return opened(&g.next()); });
    ProviderScope scope;
    QStringList heard;
    auto subscription = scope.listen(total, [&](const AsyncValue<int>& v) { heard << describe(v); });

    scope.refresh(total); // the first request is still out
    g.gates[0].open(1);   // answers after it was replaced: dropped
    EXPECT_EQ(describe(scope.read(total)), "loading");
    g.gates[1].open(2);
    EXPECT_EQ(describe(scope.read(total)), "data 2");

    scope.refresh(total);
    g.gates[2].open(3);
    g.gates[1].open(99); // already answered once; nothing more
    EXPECT_EQ(describe(scope.read(total)), "data 3");
    EXPECT_EQ(heard, QStringList({"data 2", "loading", "data 3"}));
}

TEST(FutureProvider, KeepsThePreviousDataWhileReloadingOnlyWhenAsked) {
    struct Case {
        bool keepPreviousData;
        const char* whileReloading;
    };
    for (const Case c : {Case{false, "loading"}, Case{true, "loading (1)"}}) {
        Gates g;
        FutureProvider<int> total([&](Ref&) { return opened(&g.next()); },
                                  Options{.keepPreviousData = c.keepPreviousData});
        ProviderScope scope;
        scope.read(total);
        g.gates[0].open(1);
        EXPECT_EQ(describe(scope.refresh(total)), c.whileReloading);
        g.gates[1].open(2);
        EXPECT_EQ(describe(scope.read(total)), "data 2");
    }
}

// A value given before a late part of its build's work ended (a page answered from what is stored
// while its request goes on) is provisional. Once that part has its answer the provider builds
// again, reading what it brought without starting it anew; a part left without an answer leaves
// the value as it is, no longer awaiting anything (a form's save waiting for it goes).
TEST(FutureProvider, AValueGivenBeforeALatePartEndsIsReadAgainOnceThatPartIsAnswered) {
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered);
        std::vector<async::Cancellation::LateEnd> lateParts;
        std::vector<bool> rereading;
        int builds = 0;
        FutureProvider<int> total([&](Ref&) {
            const auto work = async::currentCancellation();
            rereading.push_back(work->rereading());
            if (!work->rereading())
                lateParts.push_back(work->lateStarted());
            return test::ready(++builds);
        });
        ProviderScope scope;
        std::vector<std::pair<int, bool>> heard;
        std::vector<bool> awaiting;
        auto subscription = scope.listen(total, [&](const AsyncValue<int>& v) {
            if (v.isData())
                heard.emplace_back(v.value(), v.isProvisional());
            awaiting.push_back(v.isAwaitingLate());
        });
        test::drainEvents();
        ASSERT_EQ(lateParts.size(), 1u);
        EXPECT_TRUE(scope.read(total).isProvisional());
        EXPECT_TRUE(scope.read(total).isAwaitingLate());
        awaiting.clear();

        lateParts[0](answered);
        lateParts[0](true); // told once only
        test::drainEvents();
        if (answered) {
            EXPECT_EQ(rereading, (std::vector<bool>{false, true}));
            EXPECT_EQ(heard, (std::vector<std::pair<int, bool>>{{2, false}}));
            EXPECT_FALSE(scope.read(total).isProvisional());
        } else {
            EXPECT_EQ(builds, 1);
            EXPECT_TRUE(scope.read(total).isProvisional());
            EXPECT_EQ(awaiting, std::vector<bool>{false});
        }
        EXPECT_FALSE(scope.read(total).isAwaitingLate());
    }
}

// A late part answered while the rest of the work still ran, before its value was given, is not
// missed: the value is read again all the same.
TEST(FutureProvider, ALatePartAnsweredBeforeTheValueIsGivenStillHasItReadAgain) {
    std::vector<bool> rereading;
    int builds = 0;
    FutureProvider<int> total([&](Ref&) {
        const auto work = async::currentCancellation();
        rereading.push_back(work->rereading());
        if (!work->rereading())
            work->lateStarted()(true);
        return test::ready(++builds);
    });
    ProviderScope scope;
    auto subscription = scope.listen(total, [](const AsyncValue<int>&) {});
    test::drainEvents();
    EXPECT_EQ(rereading, (std::vector<bool>{false, true}));
    ASSERT_TRUE(scope.read(total).isData());
    EXPECT_FALSE(scope.read(total).isProvisional());
    EXPECT_EQ(scope.read(total).value(), 2);
}

// A late part answered while nobody observed the provider leaves its reading to the next read;
// an invalidation meanwhile asks for a build that asks anew (a form opened again wants the
// service's record, not what an earlier opening's late part left in the store).
TEST(FutureProvider, AnInvalidationAfterAnUnobservedLateAnswerAsksAnew) {
    for (const bool invalidated : {false, true}) {
        SCOPED_TRACE(invalidated);
        std::vector<async::Cancellation::LateEnd> lateParts;
        std::vector<bool> rereading;
        FutureProvider<int> total([&](Ref&) {
            const auto work = async::currentCancellation();
            rereading.push_back(work->rereading());
            if (!work->rereading())
                lateParts.push_back(work->lateStarted());
            return test::ready(int(rereading.size()));
        });
        ProviderScope scope;
        {
            auto page = scope.listen(total, [](const AsyncValue<int>&) {});
            test::drainEvents();
        }
        ASSERT_EQ(lateParts.size(), 1u);
        lateParts[0](true);
        test::drainEvents();
        EXPECT_EQ(rereading, (std::vector<bool>{false}));

        if (invalidated)
            scope.invalidate(total);
        auto again = scope.listen(total, [](const AsyncValue<int>&) {});
        test::drainEvents();
        EXPECT_EQ(rereading, (std::vector<bool>{false, !invalidated}));
    }
}

TEST(FutureProvider, ADependentFollowsTheAsynchronousValue) {
    Gates g;
    FutureProvider<int> total([&](Ref&) { return opened(&g.next()); });
    Provider<QString> text([&](Ref& ref) { return describe(ref.watch(total)); });
    ProviderScope scope;
    EXPECT_EQ(scope.read(text), "loading");
    g.gates[0].open(7);
    EXPECT_EQ(scope.read(text), "data 7");
}

TEST(FutureProvider, AnOverrideThatAnswersAtOnceGivesDataAtOnce) {
    FutureProvider<int> remote([](Ref&) -> QCoro::Task<int> { throw std::runtime_error("réseau"); });
    ProviderScope scope({remote.overrideWith([](Ref&) -> QCoro::Task<int> { co_return 5; })});
    EXPECT_EQ(describe(scope.read(remote)), "data 5");
}

TEST(FutureProvider, ACompletionAfterReleaseOrScopeEndTouchesNothing) {
    Gates g;
    int disposals = 0;
    NotifierProvider<Toggle> toggle;
    Family<FutureProvider<int>, int> slow(
        [&](Ref& ref, const int& base) {
            ref.onDispose([&] { ++disposals; });
            return slowSum(ref, base, &g.next(), toggle);
        },
        Lifetime::AutoDispose);
    {
        ProviderScope scope;
        {
            auto subscription = scope.listen(slow(10), [](const AsyncValue<int>&) {});
        }
        test::drainEvents();
        EXPECT_FALSE(scope.contains(slow(10)));
        EXPECT_EQ(disposals, 1);
        g.gates[0].open(1);

        auto subscription = scope.listen(slow(20), [](const AsyncValue<int>&) {});
    }
    EXPECT_EQ(disposals, 2);
    g.gates[1].open(2); // the scope is gone
    EXPECT_EQ(g.calls, 2);
}

// A task still out counts until it ends, even once replaced by a rebuild; the scope's end does
// not wait for it.
TEST(FutureProvider, TheScopeCountsTheTasksOfItsBuildsUntilTheyEnd) {
    Gates g;
    FutureProvider<int> total([&](Ref&) { return opened(&g.next()); });
    FutureProvider<int> atOnce([](Ref&) { return test::ready(1); });
    auto scope = std::make_unique<ProviderScope>();
    scope->read(atOnce);
    EXPECT_EQ(scope->pendingTasks(), 0u);
    scope->read(total);
    scope->refresh(total);
    EXPECT_EQ(scope->pendingTasks(), 2u);
    g.gates[0].open(1);
    EXPECT_EQ(scope->pendingTasks(), 1u);
    scope.reset();
    g.gates[1].open(2);
    EXPECT_EQ(g.calls, 2);
}

TEST(StreamProvider, IsLoadingUntilTheFirstEventThenDeliversEachEventOnce) {
    StreamController<int> source;
    StreamProvider<int> status([&](Ref&) { return source.stream(); });
    ProviderScope scope;
    QStringList heard;
    auto subscription = scope.listen(status, [&](const AsyncValue<int>& v) { heard << describe(v); });
    EXPECT_EQ(describe(scope.read(status)), "loading");
    source.add(1);
    source.add(1);
    source.add(2);
    source.addError(std::make_exception_ptr(std::runtime_error("coupure")));
    source.add(3);
    EXPECT_EQ(heard, QStringList({"data 1", "data 1", "data 2", "error coupure", "data 3"}));
    EXPECT_EQ(source.listenerCount(), 1);
}

TEST(StreamProvider, StopsListeningToTheOldStreamWhenRebuilt) {
    StreamController<int> first, second;
    NotifierProvider<Toggle> useSecond;
    StreamProvider<int> status(
        [&](Ref& ref) { return ref.watch(useSecond) ? second.stream() : first.stream(); });
    ProviderScope scope;
    QStringList heard;
    auto subscription = scope.listen(status, [&](const AsyncValue<int>& v) { heard << describe(v); });
    first.add(1);
    scope.read(useSecond.notifier()).set(true);
    EXPECT_EQ(first.listenerCount(), 0);
    first.add(2);
    second.add(3);
    EXPECT_EQ(heard, QStringList({"data 1", "loading", "data 3"}));
}

TEST(StreamProvider, ASingleValueStreamArrivesOnTheNextTurn) {
    StreamProvider<int> offline([](Ref&) { return Stream<int>::just(0); });
    ProviderScope scope;
    EXPECT_EQ(describe(scope.read(offline)), "loading");
    test::drainEvents();
    EXPECT_EQ(describe(scope.read(offline)), "data 0");
}

namespace {

// An asynchronous notifier for one year, with a reload that shows loading first.
class YearTotal : public AsyncNotifier<int> {
public:
    YearTotal(Gates& gates, NotifierProvider<Toggle> input)
        : gates_(gates)
        , input_(std::move(input)) {}

    QCoro::Task<int> build() override {
        const int bonus = ref().watch(input_) ? 1000 : 0;
        const int value = co_await gates_.next();
        co_return value + bonus;
    }

    QCoro::Task<> reload() {
        const Lifeline alive = lifeline();
        setState(AsyncValue<int>::loading());
        auto next = co_await AsyncValue<int>::guard(build());
        if (alive)
            setState(std::move(next));
    }

private:
    Gates& gates_;
    NotifierProvider<Toggle> input_;
};

} // namespace

TEST(AsyncNotifier, LoadsReloadsAndDropsTheReloadOfAReplacedNotifier) {
    Gates g;
    NotifierProvider<Toggle> input;
    NotifierProvider<YearTotal> total([&] { return std::make_shared<YearTotal>(g, input); });
    ProviderScope scope;
    QStringList heard;
    auto subscription = scope.listen(total, [&](const AsyncValue<int>& v) { heard << describe(v); });
    g.gates[0].open(5);
    EXPECT_EQ(describe(scope.read(total)), "data 5");

    auto firstReload = scope.read(total.notifier()).reload(); // waits for gate 1
    EXPECT_EQ(describe(scope.read(total)), "loading");
    g.gates[1].open(6);
    EXPECT_EQ(describe(scope.read(total)), "data 6");

    auto secondReload = scope.read(total.notifier()).reload(); // waits for gate 2
    scope.read(input.notifier()).set(true);                    // a new notifier, waiting for gate 3
    g.gates[2].open(7);                                        // the old notifier's reload: dropped
    EXPECT_EQ(describe(scope.read(total)), "loading");
    g.gates[3].open(8);
    EXPECT_EQ(describe(scope.read(total)), "data 1008");
    EXPECT_EQ(heard, QStringList({"data 5", "loading", "data 6", "loading", "data 1008"}));
}
