/*
 * Exercises ProviderScope, which builds provider values on demand, caches them and rebuilds them
 * when something they watched changes. Most tests follow one path: a NotifierProvider<Counter>
 * acts as the source, a builder watches it through its Ref, a listener keeps the chain active, and
 * set() on the notifier pushes a new state through. Builders append to counters or string lists
 * captured by reference, so the expectations check when and in what order builds and disposals
 * happen, not just the final values. Those captured locals are declared before the scope because
 * its end still runs dispose callbacks. Work deferred to a later turn is observed by calling
 * test::drainEvents().
 */
#include "framework/log/logger.h"
#include "framework/state/family.h"
#include "framework/state/provider.h"
#include "support/async_test.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace korvane;
using namespace korvane::state;

namespace {

// A notifier holding a number, changed from outside.
class Counter : public Notifier<int> {
public:
    int build() override { return 0; }
    void set(int value) { setState(value); }
};

// Derives from Counter so that a shared_ptr to it can be supplied where a
// NotifierProvider<Counter> is overridden; the 5 tells the override apart from the usual 0.
class StartingAtFive : public Counter {
public:
    int build() override { return 5; }
};

// Takes its first state through the constructor, which lets a notifier family create a member
// directly from its argument.
class StartingAt : public Notifier<int> {
public:
    explicit StartingAt(int start)
        : start_(start) {}
    int build() override { return start_; }
    void set(int value) { setState(value); }

private:
    int start_;
};

// An object that counts how many of its kind are alive at once.
struct Resource {
    explicit Resource(int v, int& live, int& maxLive)
        : value(v)
        , live_(live) {
        // Raises the live count first and then records the peak, so two overlapping objects would
        // leave maxLive at 2 even after one of them has gone.
        maxLive = std::max(maxLive, ++live_);
    }
    ~Resource() { --live_; }
    int value;
    // Refers to a counter owned by the test, which must outlive the last Resource because the
    // destructor writes to it.
    int& live_;
};

} // namespace

TEST(ProviderScope, BuildsOnFirstReadOnceAndKeepsTheValue) {
    int builds = 0;
    Provider<QString> name([&](Ref&) {
        ++builds;
        return QStringLiteral("Korvane");
    });
    ProviderScope scope;
    // Asking whether a value is present must not create it, which the zero build count on the next
    // line confirms.
    EXPECT_FALSE(scope.contains(name));
    EXPECT_EQ(builds, 0);
    EXPECT_EQ(scope.read(name), "Korvane");
    EXPECT_EQ(scope.read(name), "Korvane");
    const Provider<QString> copy = name; // a copy is the same provider
    EXPECT_EQ(scope.read(copy), "Korvane");
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(scope.contains(name));

    ProviderScope other; // each scope has its own values
    other.read(name);
    EXPECT_EQ(builds, 2);
}

TEST(ProviderScope, DisposesTheOldValueBeforeRebuildingNeverBothAlive) {
    int live = 0, maxLive = 0;
    QStringList events;
    NotifierProvider<Counter> counter;
    // The builder logs its own start and registers a matching dispose message with the same n, so
    // the event list shows whether one build had ended before the next began.
    Provider<std::shared_ptr<Resource>> resource([&](Ref& ref) {
        const int n = ref.watch(counter);
        events << QStringLiteral("build %1").arg(n);
        ref.onDispose([&events, n] { events << QStringLiteral("dispose %1").arg(n); });
        return std::make_shared<Resource>(n, live, maxLive);
    });
    {
        ProviderScope scope;
        // The subscription is held in a variable because its destruction ends the listening; while
        // it lives, each set() rebuilds the resource without waiting for a read.
        auto shown = scope.listen(resource, [](const std::shared_ptr<Resource>&) {});
        // The pointer is used and not stored: a shared_ptr kept across the next set() would hold
        // the old Resource alive and push maxLive to 2.
        EXPECT_EQ(scope.read(resource)->value, 0);
        scope.read(counter.notifier()).set(1);
        scope.read(counter.notifier()).set(2);
        EXPECT_EQ(scope.read(resource)->value, 2);
        EXPECT_EQ(maxLive, 1);
        EXPECT_EQ(live, 1);
    }
    // The closing "dispose 2" comes from the end of the scope, which is why the scope sits in an
    // inner block and the list is checked after it.
    EXPECT_EQ(events, QStringList({"build 0", "dispose 0", "build 1", "dispose 1", "build 2", "dispose 2"}));
    EXPECT_EQ(live, 0);
}

TEST(ProviderScope, RebuildsADependentWhenAWatchedValueChangesButNotForAnEqualOne) {
    NotifierProvider<Counter> counter;
    int parityBuilds = 0, labelBuilds = 0;
    // Sits between counter and label as a filter: many counter values collapse into two results,
    // so label has to rebuild only when the parity flips.
    Provider<bool> isOdd([&](Ref& ref) {
        ++parityBuilds;
        return ref.watch(counter) % 2 != 0;
    });
    Provider<QString> label([&](Ref& ref) {
        ++labelBuilds;
        return ref.watch(isOdd) ? QStringLiteral("impair") : QStringLiteral("pair");
    });
    ProviderScope scope;
    // With a listener on label the rebuilds happen during set(), so the build counts can be
    // checked before the read that ends each step.
    auto shown = scope.listen(label, [](const QString&) {});
    EXPECT_EQ(scope.read(label), "pair");
    // The reference stays good through the loop because Counter::build watches nothing, so a new
    // state does not replace the notifier itself.
    auto& notifier = scope.read(counter.notifier());

    struct Step {
        int set;
        int parityBuilds;
        int labelBuilds;
        const char* label;
    };
    // The build counts are running totals, not per-step amounts. Going from 3 to 5 raises the
    // parity builds from 3 to 4, but both are odd, so the label builds stay at 2.
    const Step steps[] = {
        {0, 1, 1, "pair"},   // same state: nothing rebuilt
        {2, 2, 1, "pair"},   // counter changed, parity equal: the label stays
        {3, 3, 2, "impair"}, // both changed
        {3, 3, 2, "impair"}, {5, 4, 2, "impair"},
    };
    for (const Step& s : steps) {
        notifier.set(s.set);
        EXPECT_EQ(parityBuilds, s.parityBuilds) << "after " << s.set;
        EXPECT_EQ(labelBuilds, s.labelBuilds) << "after " << s.set;
        EXPECT_EQ(scope.read(label), s.label) << "after " << s.set;
    }
}

TEST(ProviderScope, RebuildsEachDependentOnceWhenTwoOfItsInputsChangeTogether) {
    NotifierProvider<Counter> counter;
    Provider<int> doubled([&](Ref& ref) { return ref.watch(counter) * 2; });
    QStringList seen;
    Provider<QString> sum([&](Ref& ref) {
        // Watches counter both directly and through doubled. If sum were rebuilt as soon as
        // counter changed, before doubled was refreshed, the list would contain "1+0" ahead of
        // "1+2".
        const auto text = QStringLiteral("%1+%2").arg(ref.watch(counter)).arg(ref.watch(doubled));
        seen << text;
        return text;
    });
    ProviderScope scope;
    auto shown = scope.listen(sum, [](const QString&) {});
    scope.read(counter.notifier()).set(1);
    // Never built with a new counter and an old double.
    EXPECT_EQ(seen, QStringList({"0+0", "1+2"}));
}

TEST(ProviderScope, ReadRecordsNoDependency) {
    NotifierProvider<Counter> counter;
    int builds = 0;
    Provider<int> snapshot([&](Ref& ref) {
        ++builds;
        // Uses read where the other builders use watch, so the value is taken once: snapshot stays
        // at 4 after the counter moves to 5, and no second build is counted.
        return ref.read(counter);
    });
    ProviderScope scope;
    scope.read(counter.notifier()).set(4);
    EXPECT_EQ(scope.read(snapshot), 4);
    scope.read(counter.notifier()).set(5);
    EXPECT_EQ(scope.read(snapshot), 4);
    EXPECT_EQ(builds, 1);
}

TEST(ProviderScope, ListenDeliversOneCallbackPerChangeUntilReleased) {
    NotifierProvider<Counter> counter;
    ProviderScope scope;
    QList<int> heard;
    auto subscription = scope.listen(counter, [&](int v) { heard << v; });
    auto& notifier = scope.read(counter.notifier());
    notifier.set(1);
    notifier.set(1);
    notifier.set(2);
    // The starting 0 is missing because listen reports changes only by default, and the repeated 1
    // is missing because an equal state is not announced.
    EXPECT_EQ(heard, QList<int>({1, 2}));

    subscription.cancel();
    notifier.set(3);
    EXPECT_EQ(heard, QList<int>({1, 2}));

    QList<int> immediate;
    // The state went on to 3 after the first subscription was cancelled; asking to fire
    // immediately delivers that current value without a further change.
    auto second = scope.listen(
        counter, [&](int v) { immediate << v; }, /*fireImmediately=*/true);
    EXPECT_EQ(immediate, QList<int>({3}));
}

TEST(ProviderScope, ListenEndsWithItsOwnerObject) {
    NotifierProvider<Counter> counter;
    ProviderScope scope;
    QList<int> heard;
    auto owner = std::make_unique<QObject>();
    // The result is not kept here: this form ties the listening to the QObject, so destroying the
    // owner is what stops the callbacks.
    scope.listen(counter, owner.get(), [&](int v) { heard << v; });
    scope.read(counter.notifier()).set(1);
    owner.reset();
    scope.read(counter.notifier()).set(2);
    EXPECT_EQ(heard, QList<int>({1}));
}

TEST(ProviderScope, ListenInsideABuilderEndsWithThatBuild) {
    NotifierProvider<Counter> source;
    NotifierProvider<Counter> trigger;
    QStringList heard;
    Provider<int> watcher([&](Ref& ref) {
        const int generation = ref.watch(trigger);
        // The callback captures the generation of the build that registered it. If the first
        // listening survived the rebuild, the last set() would add "0:2" beside "7:2".
        ref.listen(source,
                   [&heard, generation](int v) { heard << QStringLiteral("%1:%2").arg(generation).arg(v); });
        return generation;
    });
    ProviderScope scope;
    // Keeps watcher listened to, so the change of trigger rebuilds it at once and the new
    // listening is in place before source changes again.
    auto shown = scope.listen(watcher, [](const int&) {});
    scope.read(source.notifier()).set(1);
    scope.read(trigger.notifier()).set(7); // rebuild: the first listening ends
    scope.read(source.notifier()).set(2);
    EXPECT_EQ(heard, QStringList({"0:1", "7:2"}));
}

TEST(ProviderScope, AKeepAliveFamilyMemberSurvivesWithoutListeners) {
    int builds = 0, disposals = 0;
    Family<Provider<QString>, QString> upper([&](Ref& ref, const QString& text) {
        ++builds;
        ref.onDispose([&] { ++disposals; });
        return text.toUpper();
    });
    ProviderScope scope;
    {
        auto subscription = scope.listen(upper("abc"), [](const QString&) {});
    }
    test::drainEvents();
    // Calling upper("abc") again makes a new handle, yet it reaches the value built earlier,
    // because members are matched by argument.
    EXPECT_TRUE(scope.contains(upper("abc")));
    EXPECT_EQ(scope.read(upper(QStringLiteral("abc"))), "ABC");
    EXPECT_EQ(scope.read(upper("xyz")), "XYZ");
    EXPECT_EQ(builds, 2); // one per argument, equal arguments share a member
    EXPECT_EQ(disposals, 0);
}

TEST(ProviderScope, AnAutoDisposeMemberIsReleasedAfterOneIdleTurnWithoutObservers) {
    int builds = 0, disposals = 0;
    Family<Provider<int>, int> square(
        [&](Ref& ref, const int& n) {
            ++builds;
            ref.onDispose([&] { ++disposals; });
            return n * n;
        },
        Lifetime::AutoDispose);
    ProviderScope scope;

    // Cancelled by hand further down rather than by leaving a block, so the state can be checked
    // both before and after the event turn.
    auto subscription = scope.listen(square(3), [](int) {});
    test::drainEvents();
    EXPECT_TRUE(scope.contains(square(3))); // listened: kept

    subscription.cancel();
    EXPECT_TRUE(scope.contains(square(3))); // not before the turn
    test::drainEvents();
    EXPECT_FALSE(scope.contains(square(3)));
    EXPECT_EQ(disposals, 1);

    // Read and watched again within the same turn: kept.
    EXPECT_EQ(scope.read(square(4)), 16);
    // Listening starts before the events are drained, so the release that the bare read would have
    // led to does not happen.
    auto again = scope.listen(square(4), [](int) {});
    test::drainEvents();
    EXPECT_TRUE(scope.contains(square(4)));

    // A read alone does not keep it: built anew on the next read.
    EXPECT_EQ(scope.read(square(3)), 9);
    test::drainEvents();
    EXPECT_FALSE(scope.contains(square(3)));
    // Two builds are for square(3), which was released in between, and one is for square(4), where
    // the listen reused the value from the read.
    EXPECT_EQ(builds, 3);
}

TEST(ProviderScope, ReleasingAnAutoDisposeProviderReleasesWhatOnlyItWatched) {
    int disposals = 0;
    Provider<int> base(
        [&](Ref& ref) {
            ref.onDispose([&] { ++disposals; });
            return 1;
        },
        Lifetime::AutoDispose);
    Provider<int> top([&](Ref& ref) { return ref.watch(base) + 1; }, Lifetime::AutoDispose);
    ProviderScope scope;
    {
        auto subscription = scope.listen(top, [](int) {});
        test::drainEvents();
        EXPECT_TRUE(scope.contains(base)); // watched by top
    }
    // A single drain covers the whole chain: releasing top drops its watch on base, and base, now
    // without observers, goes as well.
    test::drainEvents();
    EXPECT_FALSE(scope.contains(top));
    EXPECT_FALSE(scope.contains(base));
    EXPECT_EQ(disposals, 1);
}

TEST(ProviderScope, InvalidateRebuildsOnTheNextRead) {
    int builds = 0, disposals = 0;
    Provider<int> counted([&](Ref& ref) {
        ref.onDispose([&] { ++disposals; });
        // Returns the build number as the value, so each read shows which build it came from.
        return ++builds;
    });
    ProviderScope scope;
    EXPECT_EQ(scope.read(counted), 1);
    scope.invalidate(counted);
    test::drainEvents();
    EXPECT_EQ(builds, 1); // not watched: nothing until read
    // The old value is disposed when its replacement is about to be built, not when it is
    // invalidated, so the disposal count moves only with the next read.
    EXPECT_EQ(disposals, 0);
    EXPECT_EQ(scope.read(counted), 2);
    EXPECT_EQ(disposals, 1);
    // Unlike invalidate, refresh rebuilds straight away and returns the new value, here from the
    // third build.
    EXPECT_EQ(scope.refresh(counted), 3);
}

TEST(ProviderScope, WhatNobodyListensToEndsItsBuildWhenItsInputChangesAndIsBuiltAgainOnRead) {
    NotifierProvider<Counter> session;
    QStringList events;
    Provider<int> repository([&](Ref& ref) {
        const int user = ref.watch(session);
        events << QStringLiteral("repository %1").arg(user);
        return user;
    });
    // Kept for the scope, as report cards are; each reads the repository.
    Family<Provider<int>, int> card([&](Ref& ref, const int& k) {
        const int user = ref.watch(repository);
        events << QStringLiteral("card %1 for %2").arg(k).arg(user);
        ref.onDispose([&events, k, user] { events << QStringLiteral("card %1 for %2 ends").arg(k).arg(user); });
        return user * 100 + k;
    });
    ProviderScope scope;
    auto shown = scope.listen(card(1), [](const int&) {});
    {
        // This subscription ends with the block, leaving card(2) built but not listened to, while
        // card(3) is only ever read. Both stay cached, which sets up the contrast with card(1).
        auto left = scope.listen(card(2), [](const int&) {});
        EXPECT_EQ(scope.read(card(3)), 3);
    }
    test::drainEvents();
    // Drops the messages of the first builds so that the next check sees only what the session
    // change causes.
    events.clear();

    scope.read(session.notifier()).set(1);
    // The card on screen follows; the others end, and nothing is built for them.
    EXPECT_EQ(events, QStringList({"repository 1", "card 1 for 0 ends", "card 1 for 1", "card 2 for 0 ends",
                                   "card 3 for 0 ends"}));
    shown.cancel();
    events.clear();
    scope.read(session.notifier()).set(2);
    // Nobody listens any more: not even the repository is built again.
    EXPECT_EQ(events, QStringList({"card 1 for 1 ends"}));
    EXPECT_EQ(scope.read(card(3)), 203);
    // Skips the first entry, "card 1 for 1 ends", left from the previous step. The read builds the
    // repository for user 2 and then the card, giving 2 * 100 + 3 = 203; card 3 logs no new ending
    // because its earlier build had already ended.
    EXPECT_EQ(events.mid(1), QStringList({"repository 2", "card 3 for 2"}));
}

TEST(ProviderScope, AnInvalidatedProviderThatIsListenedToRebuildsOnTheNextTurn) {
    int builds = 0;
    Provider<int> counted([&](Ref&) { return ++builds; });
    Provider<int> plusTen([&](Ref& ref) { return ref.watch(counted) + 10; });
    ProviderScope scope;
    QList<int> heard;
    auto subscription = scope.listen(plusTen, [&](int v) { heard << v; });
    scope.invalidate(counted);
    scope.invalidate(counted); // twice in a turn: one rebuild
    // Invalidating does not rebuild inside the call, so the listener has heard nothing until the
    // events are drained. The second build of counted then gives 2 + 10 = 12.
    EXPECT_TRUE(heard.isEmpty());
    test::drainEvents();
    EXPECT_EQ(heard, QList<int>({12}));
    EXPECT_EQ(builds, 2);
}

TEST(ProviderScope, InvalidatingAFamilyInvalidatesEveryMember) {
    int builds = 0;
    Family<Provider<int>, int> member([&](Ref&, const int& n) {
        ++builds;
        return n;
    });
    Provider<int> unrelated([&](Ref&) {
        ++builds;
        return 0;
    });
    ProviderScope scope;
    scope.read(member(1));
    scope.read(member(2));
    scope.read(unrelated);
    scope.invalidate(member);
    scope.read(member(1));
    scope.read(member(2));
    scope.read(unrelated);
    // Three first builds plus one more for each of the two members; a sixth would mean that
    // invalidating the family had also touched the unrelated provider.
    EXPECT_EQ(builds, 5);
}

TEST(ProviderScope, HonoursOverridesGivenAtCreation) {
    Provider<QString> baseUrl([](Ref&) { return QStringLiteral("https://prod"); });
    Provider<QString> endpoint([&](Ref& ref) { return ref.watch(baseUrl) + QStringLiteral("/eleves"); });
    NotifierProvider<Counter> counter;
    Family<Provider<int>, int> twice([](Ref&, const int& n) { return 2 * n; });
    Family<Provider<int>, int> thrice([](Ref&, const int& n) { return 3 * n; });

    // Covers four kinds of override: a fixed value, a replacement notifier, a single family member
    // and a whole family. twice(3) still gives 6 because only the member for 2 was replaced.
    ProviderScope scope({
        baseUrl.overrideWithValue(QStringLiteral("http://127.0.0.1")),
        counter.overrideWith([] { return std::make_shared<StartingAtFive>(); }),
        twice(2).overrideWith([](Ref&) { return -1; }),
        thrice.overrideWith([](Ref&, const int& n) { return 100 + n; }),
    });
    // endpoint is not overridden itself; it picks up the replaced base because its watch resolves
    // in the scope that is building it.
    EXPECT_EQ(scope.read(endpoint), "http://127.0.0.1/eleves");
    EXPECT_EQ(scope.read(counter), 5);
    EXPECT_EQ(scope.read(twice(2)), -1);
    EXPECT_EQ(scope.read(twice(3)), 6);
    EXPECT_EQ(scope.read(thrice(1)), 101);

    // Overrides belong to the scope they were given to, so the same providers give their ordinary
    // values here.
    ProviderScope plain;
    EXPECT_EQ(plain.read(endpoint), "https://prod/eleves");
    EXPECT_EQ(plain.read(counter), 0);
}

TEST(ProviderScope, EndDisposesInReverseCreationOrder) {
    QStringList disposed;
    // Makes a builder that returns the given name and logs it on disposal. The name is captured by
    // value because the argument is gone by the time the builder runs.
    auto named = [&disposed](const QString& name) {
        return [&disposed, name](Ref& ref) {
            ref.onDispose([&disposed, name] { disposed << name; });
            return name;
        };
    };
    Provider<QString> first(named("first"));
    Provider<QString> second(named("second"));
    Provider<QString> database(named("database"));
    Provider<QString> engine([&](Ref& ref) {
        ref.onDispose([&] { disposed << "engine"; });
        return QStringLiteral("engine over ") + ref.watch(database);
    });
    {
        ProviderScope scope;
        scope.read(first);
        scope.read(engine); // builds the database on the way, before itself
        scope.read(second);
    }
    // The creation order was first, database, engine, second. Reversing it ends engine while the
    // database it watches still exists.
    EXPECT_EQ(disposed, QStringList({"second", "engine", "database", "first"}));
}

TEST(ProviderScope, TellsANotifiersListenersOfEachNewStateOnce) {
    NotifierProvider<Counter> counter;
    ProviderScope scope;
    QList<int> first, second;
    auto a = scope.listen(counter, [&](int v) { first << v; });
    auto b = scope.listen(counter, [&](int v) { second << v; });
    auto& notifier = scope.read(counter.notifier());
    for (int v : {1, 1, 2, 3, 3, 1})
        notifier.set(v);
    // Equality is judged against the current state, not against values seen earlier, so the final
    // 1 is announced again after 3.
    EXPECT_EQ(first, QList<int>({1, 2, 3, 1}));
    EXPECT_EQ(second, first);
    EXPECT_EQ(notifier.state(), 1);
}

TEST(ProviderScope, ANotifierWatchingAProviderIsReplacedWhenItChanges) {
    NotifierProvider<Counter> source;
    class Follower : public Notifier<int> {
    public:
        explicit Follower(const NotifierProvider<Counter>& s)
            : source_(s) {}
        // A notifier can watch from its own build through ref(); a change of source then ends this
        // object and creates another, instead of calling build again on the same one.
        int build() override { return ref().watch(source_) * 10; }
        void set(int v) { setState(v); }

    private:
        NotifierProvider<Counter> source_;
    };
    NotifierProvider<Follower> follower([&] { return std::make_shared<Follower>(source); });
    ProviderScope scope;
    EXPECT_EQ(scope.read(follower), 0);
    Follower* old = &scope.read(follower.notifier());
    // The lifeline can still be tested after the notifier is destroyed, whereas the raw pointer
    // must not be used once source has changed.
    const Lifeline oldAlive = old->lifeline();
    scope.read(source.notifier()).set(2);
    EXPECT_FALSE(oldAlive);
    EXPECT_EQ(scope.read(follower), 20);
    // The state set by hand replaces the derived 20 and remains, since source has not changed and
    // nothing causes a new build.
    scope.read(follower.notifier()).set(21);
    EXPECT_EQ(scope.read(follower), 21);
}

TEST(ProviderScope, ANotifierFamilyBuildsEachMemberFromItsArgument) {
    // No builder is given: the family constructs each StartingAt from the argument, and a state
    // set on the member for 4 does not reach the member for 7.
    Family<NotifierProvider<StartingAt>, int> startingAt;
    ProviderScope scope;
    EXPECT_EQ(scope.read(startingAt(4)), 4);
    scope.read(startingAt(4).notifier()).set(40);
    EXPECT_EQ(scope.read(startingAt(4)), 40);
    EXPECT_EQ(scope.read(startingAt(7)), 7);
}

TEST(ProviderScope, ABuildErrorIsRethrownOnReadAndClearedByASuccessfulRebuild) {
    NotifierProvider<Counter> counter;
    Provider<int> checked([&](Ref& ref) {
        // The watch comes before the throw, so even the failed build depends on counter. That lets
        // the change to 4 lead to a new build, giving 100 / 4 + 1 = 26.
        const int n = ref.watch(counter);
        if (n == 0)
            throw std::runtime_error("zéro refusé");
        return 100 / n;
    });
    Provider<int> dependent([&](Ref& ref) { return ref.watch(checked) + 1; });
    ProviderScope scope;
    EXPECT_THROW(scope.read(dependent), std::runtime_error);
    scope.read(counter.notifier()).set(4);
    EXPECT_EQ(scope.read(dependent), 26);
}

TEST(ProviderScope, ACycleBetweenProvidersIsAnError) {
    // Lets a refer to b before b is declared. It must be assigned before the first read, as
    // calling an empty std::function throws std::bad_function_call, which is not a logic_error.
    std::function<int(Ref&)> readB;
    Provider<int> a([&](Ref& ref) { return readB(ref) + 1; });
    Provider<int> b([&](Ref& ref) { return ref.watch(a) + 1; });
    readB = [&](Ref& ref) { return ref.watch(b); };
    ProviderScope scope;
    // Reading a builds b, which watches a while a is still being built; the scope reports this as
    // an error rather than recursing without end.
    EXPECT_THROW(scope.read(a), std::logic_error);
}

TEST(ProviderScope, AFailingListenerIsLoggedAndTheOthersStillHear) {
    log::ScopedLogCapture capture;
    NotifierProvider<Counter> counter;
    ProviderScope scope;
    QList<int> heard;
    auto failing = scope.listen(counter, [](int) { throw std::runtime_error("écouteur en panne"); });
    auto working = scope.listen(counter, [&](int v) { heard << v; });
    // The exception from the failing listener does not come out of set(), otherwise the test would
    // stop here; it is written to the log with its text as the error.
    scope.read(counter.notifier()).set(1);
    EXPECT_EQ(heard, QList<int>({1}));
    // An assertion rather than an expectation, because calling front() on an empty list would be
    // undefined.
    ASSERT_FALSE(capture.entries().empty());
    EXPECT_EQ(capture.entries().front().error, "écouteur en panne");
}

TEST(ProviderScope, ARefIsUnusableOnceItsBuildIsDisposed) {
    Ref* kept = nullptr;
    NotifierProvider<Counter> counter;
    Provider<int> p([&](Ref& ref) {
        // Lets the address of the Ref escape from the builder so the test can ask for its
        // lifeline. After the rebuild only the lifeline is consulted for the old Ref, since kept
        // may no longer point to a live object.
        kept = &ref;
        return ref.watch(counter);
    });
    ProviderScope scope;
    scope.read(p);
    const Lifeline alive = kept->lifeline();
    EXPECT_TRUE(alive);
    scope.read(counter.notifier()).set(1); // rebuild: a new Ref
    EXPECT_FALSE(alive);
}
