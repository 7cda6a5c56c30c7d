/*
 * Replaces the clock and timers behind ReachTime, so that a test steps through delays without
 * waiting. after() queues a callback and returns the token that keeps it armed; advance() moves
 * the clock and runs what falls due, synchronously.
 */
#pragma once

#include "core/network/service_reach.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace korvane::test {

// Time that moves only when told: its timers run in their order as it moves.
class VirtualReachTime final : public ReachTime {
public:
    Clock::time_point now() const override { return now_; }
    // The list holds the token weakly: dropping it cancels the timer.
    std::shared_ptr<void> after(std::chrono::milliseconds delay, std::function<void()> callback) override {
        auto alive = std::make_shared<int>(0);
        timers_.push_back(
            {now_ + std::max(delay, std::chrono::milliseconds::zero()), next_++, alive, std::move(callback)});
        return alive;
    }
    // Moves on by `step`, running each timer due meanwhile at its time.
    void advance(std::chrono::milliseconds step) {
        const Clock::time_point until = now_ + step;
        for (;;) {
            std::erase_if(timers_, [](const Timer& t) { return t.alive.expired(); });
            auto first = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
                // Timers due at the same instant run in the order they were armed.
                return a.at != b.at ? a.at < b.at : a.order < b.order;
            });
            if (first == timers_.end() || first->at > until)
                break;
            // Taken out of the list before it runs, since the callback may arm a timer and so
            // reallocate the vector.
            Timer due = std::move(*first);
            timers_.erase(first);
            now_ = std::max(now_, due.at);
            if (!due.alive.expired())
                due.callback();
        }
        now_ = until;
    }

private:
    struct Timer {
        Clock::time_point at;
        std::uint64_t order;
        std::weak_ptr<void> alive;
        std::function<void()> callback;
    };
    Clock::time_point now_{};
    std::uint64_t next_ = 0;
    std::vector<Timer> timers_;
};

} // namespace korvane::test
