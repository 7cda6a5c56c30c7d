#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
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
template <typename T> QCoro::Task<> runInto(QCoro::Task<T> task, std::shared_ptr<RunState<T>> state) {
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
    // Shared with the driver: a task that outlives a failed wait writes into live memory.
    auto state = std::make_shared<detail::RunState<T>>();
    auto driver = detail::runInto<T>(std::move(task), state);
    if (!spinUntil([&] { return state->done; }, maxMs))
        throw std::runtime_error("test::run: the task did not end in time");
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

// A task started now and watched while it runs, for a test that checks what happens before it
// ends. Coroutine bodies of tests are functions or tasks started this way, never capturing
// lambdas: the lambda object, and every reference it holds, dies before the task resumes.
//
//   auto recherche = test::start(repository.rechercher({}));
//   EXPECT_FALSE(recherche.done());
//   gate->release();
//   ASSERT_TRUE(spinUntil([&] { return recherche.done(); }));
//   EXPECT_EQ(recherche.value().value().size(), 2u);
template <typename T> class Started {
public:
    explicit Started(QCoro::Task<T> task)
        : state_(std::make_shared<detail::RunState<T>>())
        , driver_(detail::runInto<T>(std::move(task), state_)) {}

    bool done() const { return state_->done; }
    // Its value once done; its error is rethrown.
    decltype(auto) value() const {
        if (!state_->done)
            throw std::logic_error("test::Started: the task has not ended");
        if (state_->error)
            std::rethrow_exception(state_->error);
        if constexpr (!std::is_void_v<T>)
            return static_cast<const T&>(*state_->value);
    }

private:
    std::shared_ptr<detail::RunState<T>> state_;
    QCoro::Task<> driver_;
};

template <typename T> Started<T> start(QCoro::Task<T> task) {
    return Started<T>(std::move(task));
}

// A task that gives `value` at once.
template <typename T> QCoro::Task<T> ready(T value) {
    co_return value;
}

namespace detail {
struct TimeoutAwaiter {
    QTimer& timer;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        QObject::connect(&timer, &QTimer::timeout, &timer, [h] { h.resume(); }, Qt::SingleShotConnection);
    }
    void await_resume() const noexcept {}
};
} // namespace detail

// Ends at the next timeout of `timer` (started now or later). QCoro's signal awaiter cannot
// take QTimer::timeout: that signal's private argument would be bound to nothing.
inline QCoro::Task<> nextTimeout(QTimer& timer) {
    detail::TimeoutAwaiter next{timer};
    co_await next;
}

// Lets queued events run once (posted calls, zero timers, deferred deletes).
inline void drainEvents() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace korvane::test
