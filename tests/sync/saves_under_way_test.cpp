// The saves under way as the window tells them: counted from their start to their end, slow once
// one has lasted its few seconds, under a virtual clock.
#include "core/sync/saves_under_way.h"

#include "support/virtual_reach_time.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono_literals;

// Two saves overlapping: each is slow from its own third second, the count and the slowness told at
// each start, end and turn.
TEST(SavesUnderWay, EachSaveTurnsSlowAtItsOwnThirdSecondUntilItEnds) {
    auto time = std::make_shared<test::VirtualReachTime>();
    SavesUnderWay saves(time);
    std::vector<std::string> told;
    auto watch = saves.onChange(
        [&] { told.push_back(std::to_string(saves.count()) + (saves.slow() ? " lent" : "")); });

    auto premiere = saves.begin();
    time->advance(2999ms);
    EXPECT_FALSE(saves.slow());
    time->advance(1ms);
    EXPECT_TRUE(saves.slow());
    time->advance(1000ms);
    auto seconde = saves.begin();
    premiere.reset();
    EXPECT_FALSE(saves.slow()) << "the second has lasted nothing yet";
    time->advance(3000ms);
    seconde.reset();
    EXPECT_EQ(told, (std::vector<std::string>{"1", "1 lent", "2 lent", "1", "1 lent", "0"}));

    // A save ended before its third second is never told slow.
    told.clear();
    saves.begin().reset();
    time->advance(5000ms);
    EXPECT_EQ(told, (std::vector<std::string>{"1", "0"}));
}
