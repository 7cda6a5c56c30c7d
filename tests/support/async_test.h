#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace korvane::test {


// Turns the event loop until `done` holds or `maxMs` of wall time passed; true when it held.
// Sleeps in the loop between events; a short ticker wakes it so conditions that change without
// an event (another thread, a clock) are still seen promptly.
inline bool spinUntil(const std::function<bool()>& done, int maxMs = 5000) {
    QDeadlineTimer deadline(maxMs);
    if (done())
        return true;
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(2);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

namespace detail {
template <typename T> struct RunState {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
};
template <typename T> QCoro::Task<> runInto(QCoro::Task<T> task, RunState<T>* state) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->value = true;
        } else {
            state->value = co_await std::move(task);
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
}
} // namespace detail

// Runs a task to its end inside the event loop and gives its value; its error is rethrown.
template <typename T> T run(QCoro::Task<T> task, int maxMs = 60000) {
    detail::RunState<T> state;
    auto driver = detail::runInto<T>(std::move(task), &state);
    if (!spinUntil([&] { return state.done; }, maxMs))
        throw std::runtime_error("test::run: the task did not end in time");
    if (state.error)
        std::rethrow_exception(state.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state.value);
}

// Lets queued events run once (posted calls, zero timers, deferred deletes).
inline void drainEvents() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace korvane::test
