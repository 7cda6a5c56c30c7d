#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

namespace korvane::test {

// A value that a coroutine awaits until the test opens the gate; the waiter resumes at once,
// inside open(). Open every gate a coroutine waits on before the test ends.
template <typename T> class Gate {
public:
    struct Awaiter {
        Gate* gate;
        bool await_ready() const noexcept { return gate->value_.has_value() || gate->error_; }
        void await_suspend(std::coroutine_handle<> h) noexcept { gate->waiter_ = h; }
        T await_resume() const {
            if (gate->error_)
                std::rethrow_exception(gate->error_);
            return *gate->value_;
        }
    };
    Awaiter operator co_await() { return Awaiter{this}; }

    void open(T value) {
        value_ = std::move(value);
        resume();
    }
    void fail(std::exception_ptr error) {
        error_ = std::move(error);
        resume();
    }
    bool waited() const { return static_cast<bool>(waiter_); }

private:
    void resume() {
        if (auto h = std::exchange(waiter_, nullptr))
            h.resume();
    }
    std::optional<T> value_;
    std::exception_ptr error_;
    std::coroutine_handle<> waiter_;
};

} // namespace korvane::test
