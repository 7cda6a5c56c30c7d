// The connectivity service over an injected interface source, the platform source's poll, and a
// platform answer that never changes overruled by the interfaces, down to the engine's run.
#include "plugins/connectivity/platform_connectivity_source.h"

#include "sync_fixture.h"

using namespace korvane;
using namespace korvane::test;
using K = ConnectivityKind;

TEST(Connectivity, OnlyNothingButNoneMeansOffline) {
    const std::vector<std::pair<ConnectivityKinds, bool>> cases{
        {{K::none}, false},     {{}, false},         {{K::none, K::wifi}, true},
        {{K::ethernet}, true},  {{K::mobile}, true}, {{K::vpn}, true},
        {{K::bluetooth}, true}, {{K::other}, true},  {{K::none, K::none}, false},
    };
    auto source = std::make_shared<FakeConnectivitySource>();
    ConnectivityService service(source);
    for (const auto& [kinds, expected] : cases) {
        source->kinds = kinds;
        EXPECT_EQ(run(service.isConnected()), expected) << kinds.size();
    }
}

TEST(Connectivity, EachReportedChangeGivesOneEventAndSubscribingGivesNone) {
    auto source = std::make_shared<FakeConnectivitySource>();
    ConnectivityService service(source);
    std::vector<bool> events;
    auto sub = service.onConnectivityChanged().listen([&](bool up) { events.push_back(up); });
    drainEvents();
    EXPECT_TRUE(events.empty());

    source->report({K::none});
    source->report({K::none, K::wifi});
    source->report({K::wifi});
    source->report({K::none});
    EXPECT_EQ(events, (std::vector<bool>{false, true, true, false}));

    sub.cancel();
    EXPECT_EQ(source->listeners(), 0);
    source->report({K::ethernet});
    EXPECT_EQ(events.size(), 4u);
}

// On the platform's word, a service on this computer is reached without any interface up, and the
// interfaces coming and going say nothing of it; any other address needs one.
TEST(PlatformConnectivity, AServiceOnThisComputerNeedsNoInterface) {
    const std::vector<std::pair<QString, bool>> cases{
        {QStringLiteral("http://127.0.0.1:8080/"), true}, {QStringLiteral("http://127.4.5.6/api/"), true},
        {QStringLiteral("http://localhost:3000/"), true}, {QStringLiteral("http://[::1]:8080/"), true},
        {QStringLiteral("https://LOCALHOST/"), true},     {QStringLiteral("https://ecole.example.org/"), false},
        {QStringLiteral("https://10.0.0.5/"), false},     {QStringLiteral("https://localhost.example.org/"), false},
        {QString(), false},
    };
    for (const auto& [url, local] : cases) {
        SCOPED_TRACE(url.toStdString());
        ConnectivityKinds up{K::none};
        int polls = 0;
        auto source = std::make_shared<PlatformConnectivitySource>(
            5ms,
            [&] {
                ++polls;
                return up;
            },
            nullptr);
        ConnectivityService service(source, url);
        EXPECT_EQ(run(service.isConnected()), local);
        EXPECT_EQ(polls, local ? 0 : 1);
        std::vector<bool> events;
        auto sub = service.onConnectivityChanged().listen([&](bool upNow) { events.push_back(upNow); });
        up = {K::wifi};
        if (!local)
            ASSERT_TRUE(spinUntil([&] { return events.size() == 1; }));
        drainEvents();
        EXPECT_EQ(events, local ? std::vector<bool>{} : std::vector<bool>{true});
    }
    // A stand-in's interfaces decide for every address.
    auto standIn = std::make_shared<FakeConnectivitySource>();
    standIn->kinds = {K::none};
    const ConnectivityService overStandIn(standIn, QStringLiteral("http://127.0.0.1:8080/"));
    EXPECT_FALSE(run(overStandIn.isConnected()));
}

TEST(PlatformConnectivity, ThePolledListIsNormalisedAndOnlyItsChangesAreReported) {
    ConnectivityKinds up{K::none};
    int polls = 0;
    PlatformConnectivitySource source(
        5ms,
        [&] {
            ++polls;
            return up;
        },
        nullptr);

    up = {K::wifi, K::none, K::ethernet, K::wifi};
    EXPECT_EQ(run(source.current()), (ConnectivityKinds{K::wifi, K::ethernet}));
    up = {};
    EXPECT_EQ(run(source.current()), ConnectivityKinds{K::none});

    std::vector<ConnectivityKinds> events;
    auto sub = source.changes().listen([&](const ConnectivityKinds& k) { events.push_back(k); });
    // Several polls of an unchanged list report nothing.
    const int before = polls;
    ASSERT_TRUE(spinUntil([&] { return polls >= before + 3; }));
    EXPECT_TRUE(events.empty());

    up = {K::mobile};
    ASSERT_TRUE(spinUntil([&] { return !events.empty(); }));
    const int afterChange = polls;
    ASSERT_TRUE(spinUntil([&] { return polls >= afterChange + 3; }));
    up = {K::none};
    ASSERT_TRUE(spinUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<ConnectivityKinds>{{K::mobile}, {K::none}}));
}

TEST(PlatformConnectivity, TheMachinesOwnInterfacesReadAsANormalisedList) {
    const ConnectivityKinds kinds = PlatformConnectivitySource::listNetworkInterfaces();
    ASSERT_FALSE(kinds.empty());
    EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end()));
    if (kinds.size() > 1) {
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), K::none), 0);
    }
}

// Without a network manager some backends give their first answer for good. The interfaces, polled,
// overrule such an answer as soon as they go up or down; a platform that moves is heard again.
TEST(PlatformConnectivity, APlatformAnswerThatNeverChangesIsOverruledByTheInterfaces) {
    struct Case {
        const char* name;
        ConnectivityKinds platform;
        ConnectivityKinds interfacesAtStart;
        ConnectivityKinds interfacesLater;
    };
    const Case cases[] = {
        {"started with the link down", {K::none}, {K::none}, {K::ethernet}},
        {"started online, the link taken down", {K::wifi}, {K::wifi}, {K::none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectivityKinds interfaces = c.interfacesAtStart;
        ConnectivityKinds platform = c.platform;
        int looked = 0;
        PlatformConnectivitySource source(
            5ms,
            [&] {
                ++looked;
                return interfaces;
            },
            [&]() -> std::optional<ConnectivityKinds> { return platform; });
        ConnectivityService service(std::shared_ptr<ConnectivitySource>(&source, [](ConnectivitySource*) {}));
        const bool upAtStart = ConnectivityService::anyUp(c.platform);
        EXPECT_EQ(run(service.isConnected()), upAtStart);

        std::vector<bool> events;
        auto sub = service.onConnectivityChanged().listen([&](bool up) { events.push_back(up); });
        interfaces = c.interfacesLater;
        ASSERT_TRUE(spinUntil([&] { return !events.empty(); }));
        EXPECT_EQ(events, std::vector<bool>{!upAtStart});
        EXPECT_EQ(run(service.isConnected()), !upAtStart);
        EXPECT_EQ(run(source.current()), c.interfacesLater);

        // And back, the platform still saying what it said at the start.
        interfaces = c.interfacesAtStart;
        ASSERT_TRUE(spinUntil([&] { return events.size() == 2; }));
        EXPECT_EQ(events.back(), upAtStart);

        // A platform that moves is heard again, against the interfaces, but never against an
        // interface up: its "no network" is a hint only.
        interfaces = c.interfacesLater;
        ASSERT_TRUE(spinUntil([&] { return events.size() == 3; }));
        platform = c.interfacesLater;
        ASSERT_TRUE(spinUntil([&] { return run(source.current()) == platform; }));
        platform = c.platform;
        if (ConnectivityService::anyUp(interfaces)) {
            const int looks = ++looked;
            ASSERT_TRUE(spinUntil([&] { return looked > looks + 3; }));
            EXPECT_EQ(events.size(), 3u);
            EXPECT_EQ(run(source.current()), c.interfacesLater);
        } else {
            ASSERT_TRUE(spinUntil([&] { return events.size() == 4; }));
            EXPECT_EQ(events.back(), upAtStart);
            EXPECT_EQ(run(source.current()), c.platform);
        }
        sub.cancel();
    }
}

// Started offline with a change queued, on a machine whose platform keeps saying "no network":
// the network's return starts a run within a poll, which sends the change; its going publishes
// offline.
class NetworkReturn : public SyncFixture {};

TEST_F(NetworkReturn, TheInterfacesComingBackStartARunThatSendsTheWaitingChange) {
    const qint64 id = enqueue(QStringLiteral("el-1"));
    applyEverything();
    ConnectivityKinds interfaces{K::none};
    auto platform = std::make_shared<PlatformConnectivitySource>(
        20ms, [&] { return interfaces; },
        []() -> std::optional<ConnectivityKinds> { return ConnectivityKinds{K::none}; });
    auto watched = std::make_shared<ConnectivityService>(platform);
    auto e = std::make_shared<SyncEngine>(api, watched, database, QStringLiteral("e1"));
    std::vector<SyncStatus> seen;
    auto sub = e->statusStream().listen([&](SyncStatus s) { seen.push_back(s); });
    EXPECT_EQ(run(e->synchronize()), SyncReport::empty);
    drainEvents();
    EXPECT_EQ(seen, std::vector<SyncStatus>{SyncStatus::offline});

    interfaces = {K::ethernet};
    ASSERT_TRUE(spinUntil([&] { return !storedById().count(id); }, 5000));
    ASSERT_TRUE(spinUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (std::vector<SyncStatus>{SyncStatus::offline, SyncStatus::syncing, SyncStatus::idle}));
    EXPECT_EQ(pushes().size(), 1u);

    interfaces = {K::none};
    ASSERT_TRUE(spinUntil([&] { return seen.size() == 4; }));
    EXPECT_EQ(seen.back(), SyncStatus::offline);
    run(e->dispose());
}

// A link with a routable address but no default route (a school network without a gateway, no
// network manager): the platform reports no network ("local" reachability), the interfaces an
// ethernet link. The interfaces decide: the periodic run asks the service, which answers, and the
// waiting change goes.
TEST_F(NetworkReturn, ALinkWithoutADefaultRouteAsksTheServiceWhateverThePlatformReports) {
    const qint64 id = enqueue(QStringLiteral("el-1"));
    applyEverything();
    auto platform = std::make_shared<PlatformConnectivitySource>(
        20ms, [] { return ConnectivityKinds{K::ethernet}; },
        []() -> std::optional<ConnectivityKinds> { return ConnectivityKinds{K::none}; });
    auto watched = std::make_shared<ConnectivityService>(platform);
    EXPECT_TRUE(run(watched->isConnected()));
    auto e = std::make_shared<SyncEngine>(api, watched, database, QStringLiteral("e1"));
    const SyncReport report = run(e->synchronize());
    EXPECT_EQ(report.pushedCount, 1);
    EXPECT_FALSE(storedById().count(id));
    EXPECT_EQ(e->lastStatus(), SyncStatus::idle);
    run(e->dispose());
}
