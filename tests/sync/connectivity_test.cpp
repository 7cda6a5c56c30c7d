// The connectivity service over an injected interface source, and the platform source's poll.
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

TEST(PlatformConnectivity, ThePolledListIsNormalisedAndOnlyItsChangesAreReported) {
    ConnectivityKinds up{K::none};
    int polls = 0;
    PlatformConnectivitySource source(
        5ms,
        [&] {
            ++polls;
            return up;
        },
        false);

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
