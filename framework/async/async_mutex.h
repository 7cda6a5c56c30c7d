#pragma once

#include "framework/async/cancellation.h"

#include <coroutine>
#include <deque>
#include <utility>

namespace korvane::async {

// A mutex for coroutines on one thread: waiters queue in arrival order and are resumed one at
// a time, from the event loop, when the holder releases it.
class AsyncMutex {
public:
    class Guard {
    public:
        Guard() = default;
        explicit Guard(AsyncMutex* m) : mutex_(m) {}
        Guard(Guard&& other) noexcept : mutex_(std::exchange(other.mutex_, nullptr)) {}
        Guard& operator=(Guard&& other) noexcept {
            if (this != &other) {
                release();
                mutex_ = std::exchange(other.mutex_, nullptr);
            }
            return *this;
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() { release(); }
        void release() {
            if (auto* m = std::exchange(mutex_, nullptr))
                m->unlock();
        }

    private:
        AsyncMutex* mutex_ = nullptr;
    };

    class LockAwaiter {
    public:
        explicit LockAwaiter(AsyncMutex& m) : mutex_(m) {}
        bool await_ready() noexcept { return mutex_.tryLock(); }
        void await_suspend(std::coroutine_handle<> h) { mutex_.waiters_.push_back({h, currentCancellation()}); }
        Guard await_resume() noexcept { return Guard(&mutex_); }

    private:
        AsyncMutex& mutex_;
    };

    AsyncMutex() = default;
    AsyncMutex(const AsyncMutex&) = delete;
    AsyncMutex& operator=(const AsyncMutex&) = delete;

    // co_await mutex.lock() gives a Guard that releases the mutex when it goes.
    LockAwaiter lock() { return LockAwaiter(*this); }
    bool tryLock() {
        if (locked_)
            return false;
        locked_ = true;
        return true;
    }
    void unlock();
    bool isLocked() const { return locked_; }
    std::size_t waiting() const { return waiters_.size(); }

private:
    struct Waiter {
        std::coroutine_handle<> handle;
        // Handed back when it resumes (cancellation.h).
        std::shared_ptr<Cancellation> cancellation;
    };
    bool locked_ = false;
    std::deque<Waiter> waiters_;
};

} // namespace korvane::async
