/*
 * Drives small coroutines that sleep and then return, throw or set a flag, and checks how errors,
 * locks, time limits and the process clock behave around them. A test either runs a coroutine to
 * its result or detaches it and spins until a condition holds. Some detached work writes to the
 * test's locals through pointers, so the test must see that work end before it returns.
 */
#include "framework/async/async_mutex.h"
#include "framework/async/clock.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/task_count.h"
#include "framework/async/wait_at_most.h"
#include "framework/log/logger.h"
#include "support/async_test.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

QCoro::Task<int> valueAfter(std::chrono::milliseconds delay, int value) {
    co_await QCoro::sleepFor(delay);
    co_return value;
}

QCoro::Task<> failAfter(std::chrono::milliseconds delay) {
    co_await QCoro::sleepFor(delay);
    throw std::runtime_error("boom");
}

QCoro::Task<int> oneAfter(std::chrono::milliseconds delay, bool* finished) {
    co_await QCoro::sleepFor(delay);
    *finished = true;
    co_return 1;
}

struct Turns {
    async::AsyncMutex mutex;
    std::vector<int> order;
    int inside = 0;
    int maxInside = 0;
};

// The guard lives in the coroutine frame across the sleep, so the lock is held while other tasks
// get to run. If two were let in together, inside would reach 2 and maxInside would keep that
// value.
QCoro::Task<> takeTurn(Turns* turns, int id) {
    auto guard = co_await turns->mutex.lock();
    ++turns->inside;
    turns->maxInside = std::max(turns->maxInside, turns->inside);
    turns->order.push_back(id);
    co_await QCoro::sleepFor(2ms);
    --turns->inside;
}

} // namespace

TEST(FireAndForget, CatchesAndLogsAnError) {
    log::ScopedLogCapture capture;
    async::fireAndForget(failAfter(1ms), "tick");
    ASSERT_TRUE(test::spinUntil([&] { return !capture.entries().empty(); }));
    const auto entries = capture.entries();
    EXPECT_EQ(entries[0].level, log::Level::Error);
    EXPECT_EQ(entries[0].message, "tick");
    EXPECT_EQ(entries[0].error, "boom");
}

// What ends a program waits for the detached tasks, and stops waiting at its bound.
TEST(FireAndForget, ATaskCountsUntilItEndsAndAnEndingProgramCanWaitForIt) {
    log::ScopedLogCapture capture;
    // Other detached tasks may already be running, so counts are compared with this number and not
    // with zero.
    const std::size_t before = async::detachedTasks().running();
    const auto idle = [before] { return async::detachedTasks().running() == before; };
    async::fireAndForget(failAfter(1ms), "tick");
    async::fireAndForget(failAfter(500ms), "tick");
    EXPECT_EQ(async::detachedTasks().running(), before + 2);
    // The 1 ms task ends first and leaves before + 1. The 500 ms one should outlast the 1 ms bound
    // that follows, so that wait gives false.
    EXPECT_TRUE(async::settleWithin([&] { return async::detachedTasks().running() == before + 1; }, 5000ms));
    EXPECT_FALSE(async::settleWithin(idle, 1ms));
    EXPECT_TRUE(async::settleWithin(idle, 5000ms));
}

TEST(AsyncMutex, WaitersRunOneAtATimeInArrivalOrder) {
    Turns turns;
    for (int i = 0; i < 4; ++i)
        async::fireAndForget(takeTurn(&turns, i));
    // The fourth id is pushed while the lock is still held. Without the isLocked() check, turns
    // could be destroyed under the last sleeping task.
    ASSERT_TRUE(test::spinUntil([&] { return turns.order.size() == 4 && !turns.mutex.isLocked(); }));
    EXPECT_EQ(turns.order, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(turns.maxInside, 1);
}

TEST(WaitAtMost, ValueInTimeNothingOtherwiseWorkGoesOn) {
    EXPECT_EQ(test::run(async::waitAtMost(valueAfter(1ms, 7), 2000ms)), std::optional<int>(7));

    bool finished = false;
    // Far past the limit, even on a loaded machine.
    EXPECT_EQ(test::run(async::waitAtMost(oneAfter(500ms, &finished), 1ms)), std::nullopt);
    EXPECT_FALSE(finished);
    // The limit ends the wait and not the work. Spinning here also keeps finished alive until the
    // coroutine has written to it.
    EXPECT_TRUE(test::spinUntil([&] { return finished; }));
}

TEST(WaitAtMost, ErrorInTimeIsRethrown) {
    EXPECT_THROW(test::run(async::waitAtMost(failAfter(1ms), 2000ms)), std::runtime_error);
}

TEST(Clock, FixedClockDrivesTheProcessClock) {
    async::FixedClock fixed(QDateTime(QDate(2026, 8, 31), QTime(23, 0), Qt::UTC));
    {
        async::ScopedClock scoped(fixed);
        EXPECT_EQ(async::clock().nowUtc(), QDateTime(QDate(2026, 8, 31), QTime(23, 0), Qt::UTC));
        fixed.advanceMicros(1500);
        // 1500 µs is 1 ms and 500 µs: nowUtc() gives the whole millisecond, and the other 500 show
        // up in the microsecond count alone.
        EXPECT_EQ(async::clock().epochMicroseconds(), fixed.nowUtc().toMSecsSinceEpoch() * 1000 + 500);
        EXPECT_EQ(async::clock().epochMilliseconds(), QDateTime(QDate(2026, 8, 31), QTime(23, 0, 0, 1), Qt::UTC).toMSecsSinceEpoch());
    }
    EXPECT_NE(&async::clock(), static_cast<async::Clock*>(&fixed));
}
