#pragma once

#include "framework/async/cancellation.h"
#include "framework/async/task_count.h"

#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace korvane::async {

// A wait without a time limit (waitAtMost).
inline constexpr std::chrono::milliseconds noTimeLimit = std::chrono::milliseconds::max();

// Arms what ends a wait early with the function that ends it; gives what keeps it armed.
using EarlyEnd = std::function<std::shared_ptr<void>(std::function<void()> end)>;

namespace detail {

template <typename T> struct WaitState {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Stored> value;
    std::exception_ptr error;
    bool done = false;
    bool resumed = false;
    std::coroutine_handle<> waiter;
    std::shared_ptr<Cancellation> cancellation; // the waiter's (cancellation.h)
    // What ends the wait early, kept armed while it lasts.
    std::shared_ptr<void> earlyEnd;

    void resumeOnce() {
        earlyEnd.reset();
        if (!resumed && waiter) {
            resumed = true;
            resumeUnder(cancellation, waiter);
        }
    }
};

template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<WaitState<T>> s, std::shared_ptr<const void> running) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            s->value = true;
        } else {
            s->value = co_await std::move(task);
        }
    } catch (...) {
        s->error = std::current_exception();
    }
    s->done = true;
    s->resumeOnce();
    running.reset();
}

template <typename T> struct WaitAwaiter {
    std::shared_ptr<WaitState<T>> state;
    std::chrono::milliseconds timeout;
    EarlyEnd endEarly;

    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) {
        state->waiter = h;
        state->cancellation = currentCancellation();
        if (timeout != noTimeLimit)
            QTimer::singleShot(timeout, [s = state] { s->resumeOnce(); });
        if (endEarly) {
            // From the event loop, as the time-out would, not from inside whoever ends it.
            const std::weak_ptr<WaitState<T>> weak = state;
            state->earlyEnd = endEarly([weak] {
                if (auto s = weak.lock())
                    QTimer::singleShot(0, [s] { s->resumeOnce(); });
            });
        }
    }
    void await_resume() const noexcept {}
};

} // namespace detail

// Waits for `task` at most `timeout` (noTimeLimit: as long as it takes). Gives its value when it
// ended in time (an error it ended with is rethrown), or nothing when time ran out; the work
// itself goes on regardless, counted in detachedTasks() until it ends.
// For a task without a value, the answer is `true` when it ended in time.
// `endEarly`, when given, may end the wait sooner, as time running out would: it is called once
// the wait begins with the function that ends it, and what it gives back is kept until the wait
// is over (a registration, see Cancellation::onCancel).
template <typename T>
QCoro::Task<std::optional<std::conditional_t<std::is_void_v<T>, bool, T>>>
waitAtMost(QCoro::Task<T> task, std::chrono::milliseconds timeout, EarlyEnd endEarly = {}) {
    auto state = std::make_shared<detail::WaitState<T>>();
    (void)detail::drive<T>(std::move(task), state, detachedTasks().started());
    if (!state->done) {
        detail::WaitAwaiter<T> awaiter{state, timeout, std::move(endEarly)};
        co_await awaiter;
    }
    if (!state->done)
        co_return std::nullopt;
    if (state->error)
        std::rethrow_exception(state->error);
    co_return std::move(state->value);
}

} // namespace korvane::async
