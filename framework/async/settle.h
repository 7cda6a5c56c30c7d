#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

namespace korvane::async {

// What a task ended with: its value, or what it raised.
template <typename T> struct Settled {
    std::optional<T> value;
    std::exception_ptr error;
};
template <> struct Settled<void> { std::exception_ptr error; };

// Awaits `task` and hands back what it raised instead of raising it, for callers that show an
// error and go on (a page after a click, a dialog after sending).
template <typename T> QCoro::Task<Settled<T>> settle(QCoro::Task<T> task) {
    Settled<T> settled;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            T value = co_await std::move(task);
            settled.value.emplace(std::move(value));
        }
    } catch (...) {
        settled.error = std::current_exception();
    }
    co_return settled;
}

} // namespace korvane::async
