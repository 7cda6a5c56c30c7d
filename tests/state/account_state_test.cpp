// A scope shared by the accounts signed in one after the other: the state one account built
// (futures, streams, notifiers) is not handed to the next.

#include "framework/async/cancellation.h"
#include "framework/state/family.h"
#include "framework/state/provider.h"
#include "support/async_test.h"
#include "support/gate.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>

using namespace korvane;
using namespace korvane::state;
using test::drainEvents;
using test::Gate;

namespace {

class Account : public Notifier<QString> {
public:
    QString build() override { return QStringLiteral("A"); }
    void signIn(const QString& who) { setState(who); }
};

class Filter : public Notifier<QString> {
public:
    QString build() override { return {}; }
    void set(const QString& text) { setState(text); }
};

// The result is the number of the call, so a 2 read back proves a second build. It does not
// suspend, so the data is there at the first read.
QCoro::Task<int> counted(int* calls) {
    co_return ++*calls;
}

QCoro::Task<int> awaited(Gate<int>* gate) {
    co_return co_await *gate;
}

// -1 stands for loading or error; counted() starts at 1 here and does not give it.
int dataOf(const AsyncValue<int>& value) {
    return value.isData() ? value.value() : -1;
}

struct AccountScope : ::testing::Test {
    NotifierProvider<Account> account;
    // The account's id as the features see it, worked out from the session.
    Provider<QString> accountId{[this](Ref& ref) { return ref.watch(account); }};

    int serviceCalls = 0;
    Provider<std::shared_ptr<int>> service{[this](Ref&) {
        ++serviceCalls;
        return std::make_shared<int>(0);
    }};
    int listCalls = 0;
    FutureProvider<int> list{[this](Ref& ref) {
        ref.watch(service);
        return counted(&listCalls);
    }};
    // Worked out from the list: follows it.
    Provider<int> listDoubled{[this](Ref& ref) { return dataOf(ref.watch(list)) * 2; }};
    int memberCalls = 0;
    // The keys share memberCalls, so the value counts builds across the whole family, not per key.
    Family<FutureProvider<int>, int> member{[this](Ref&, const int&) { return counted(&memberCalls); }};
    NotifierProvider<Filter> filter;

    // Declared last so that it is destroyed first, while the providers and counters its builds
    // reach through this still exist.
    std::unique_ptr<ProviderScope> scope = std::make_unique<ProviderScope>();

    AccountScope() { scope->resetStateOnChangeOf(accountId); }
    void signIn(const char* who) { scope->read(account.notifier()).signIn(QString::fromLatin1(who)); }
};

} // namespace

// The numbers are build counts: list gives 1 and its double 2 for A, then 2 and 4 for B. Nobody
// listens here, so the reads after signIn() build on demand.
TEST_F(AccountScope, StateBuiltUnderOneAccountIsBuiltAfreshForTheNext) {
    EXPECT_EQ(dataOf(scope->read(list)), 1);
    EXPECT_EQ(scope->read(listDoubled), 2);
    EXPECT_EQ(dataOf(scope->read(member(7))), 1);
    scope->read(filter.notifier()).set(QStringLiteral("Diallo"));

    signIn("B");

    EXPECT_EQ(dataOf(scope->read(list)), 2) << "the list of account A was handed to account B";
    EXPECT_EQ(scope->read(listDoubled), 4);
    EXPECT_EQ(dataOf(scope->read(member(7))), 2);
    EXPECT_EQ(scope->read(filter), QString()) << "a notifier keeps what account A set in it";
    // The session itself, and the services, stay.
    EXPECT_EQ(scope->read(account), "B");
    EXPECT_EQ(scope->read(accountId), "B");
    EXPECT_EQ(serviceCalls, 1);
    // Lets a rebuild left for the next turn run, so that a superfluous one would show as listCalls
    // 3.
    drainEvents();
    EXPECT_EQ(listCalls, 2) << "built once more than needed";
    EXPECT_EQ(scope->read(account), "B");
}

// Account starts as A, so this sign-in sets an equal id and the reset must not fire.
TEST_F(AccountScope, SameAccountAgainKeepsEverything) {
    EXPECT_EQ(dataOf(scope->read(list)), 1);
    signIn("A");
    drainEvents();
    EXPECT_EQ(dataOf(scope->read(list)), 1);
    EXPECT_EQ(listCalls, 1);
}

TEST_F(AccountScope, ObservedStateIsBuiltAgainOnTheNextTurnNotDuringTheChange) {
    std::vector<int> heard;
    auto subscription = scope->listen(list, [&](const AsyncValue<int>& v) { heard.push_back(dataOf(v)); });
    ASSERT_EQ(dataOf(scope->read(list)), 1);

    signIn("B");
    // Looks at the counter and does not read list, since a read could itself start the build.
    EXPECT_EQ(listCalls, 1) << "rebuilt while the account was changing";

    drainEvents();
    EXPECT_EQ(listCalls, 2);
    EXPECT_EQ(dataOf(scope->read(list)), 2);
    ASSERT_FALSE(heard.empty());
    // Only the last entry is compared: a loading state heard on the way would be recorded as -1.
    EXPECT_EQ(heard.back(), 2);
}

TEST_F(AccountScope, AnUnobservedLoadInFlightEndsWithItsAccount) {
    Gate<int> gate;
    std::shared_ptr<async::Cancellation> firstBuild;
    int builds = 0;
    FutureProvider<int> slow([&](Ref& ref) {
        if (++builds == 1)
            firstBuild = ref.cancellation();
        // The closed gate keeps this build in flight across signIn(), which is what its
        // cancellation is checked for.
        return awaited(&gate);
    });
    EXPECT_TRUE(scope->read(slow).isLoading());

    signIn("B");
    drainEvents();
    ASSERT_TRUE(firstBuild);
    EXPECT_TRUE(firstBuild->cancelled()) << "account A's request still runs for account B";

    gate.open(5);
    drainEvents();
    // Neither the account change nor the late answer starts a build while nobody listens; the read
    // below makes the second one.
    EXPECT_EQ(builds, 1) << "built again for nobody";
    scope->read(slow);
    EXPECT_EQ(builds, 2);
}
