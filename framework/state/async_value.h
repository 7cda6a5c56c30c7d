#pragma once

#include "framework/log/logger.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <concepts>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace korvane::state {

using log::describeError;

// The value of an asynchronous provider: loading, data or error. While loading it may still hold
// the previous data (a reload of a provider that keeps it), so a page can keep showing it.
template <typename T> class AsyncValue {
public:
    enum class Status { Loading, Data, Error };

    AsyncValue() = default; // loading

    static AsyncValue loading() { return {}; }
    static AsyncValue data(T value) {
        AsyncValue v;
        v.status_ = Status::Data;
        v.value_.emplace(std::move(value));
        return v;
    }
    static AsyncValue error(std::exception_ptr error) {
        AsyncValue v;
        v.status_ = Status::Error;
        v.error_ = std::move(error);
        return v;
    }

    // Runs `task` to its end and gives data, or the error it ended with.
    static QCoro::Task<AsyncValue> guard(QCoro::Task<T> task);

    Status status() const { return status_; }
    bool isLoading() const { return status_ == Status::Loading; }
    bool isData() const { return status_ == Status::Data; }
    bool hasError() const { return status_ == Status::Error; }
    // Data, or loading with the previous data kept.
    bool hasValue() const { return value_.has_value(); }
    bool isReloading() const { return isLoading() && hasValue(); }
    // Data given before a part of the work that gave it ended (async::Cancellation::lateStarted):
    // the provider gives it again once that part has its answer.
    bool isProvisional() const { return provisional_; }
    // Provisional, the part that brings it up to date still on its way: the service's answer may
    // yet come (a form's save waits for it, kept_input::FollowedRead).
    bool isAwaitingLate() const { return awaitingLate_; }
    AsyncValue provisional(bool awaitingLate = false) const {
        AsyncValue v = *this;
        v.provisional_ = isData();
        v.awaitingLate_ = v.provisional_ && awaitingLate;
        return v;
    }

    const T& value() const {
        if (!value_)
            throw std::logic_error("AsyncValue::value() sans donnée");
        return *value_;
    }
    // A pointer into this value, so never taken from a temporary.
    const T* valueOrNull() const& { return value_ ? &*value_ : nullptr; }
    const T* valueOrNull() const&& = delete;
    const std::exception_ptr& error() const { return error_; }
    QString errorMessage() const { return describeError(error_); }

    // This loading state, holding `previous`'s data when it has some.
    AsyncValue withPrevious(const AsyncValue& previous) const {
        AsyncValue v = *this;
        if (v.isLoading() && previous.value_)
            v.value_ = previous.value_;
        return v;
    }

    // onData(const T&), onLoading(), onError(const std::exception_ptr&); all three return the same type.
    template <typename D, typename L, typename E>
    decltype(auto) when(D&& onData, L&& onLoading, E&& onError) const {
        switch (status_) {
        case Status::Data:
            return std::forward<D>(onData)(*value_);
        case Status::Error:
            return std::forward<E>(onError)(error_);
        case Status::Loading:
            break;
        }
        return std::forward<L>(onLoading)();
    }

    friend bool operator==(const AsyncValue& a, const AsyncValue& b) requires std::equality_comparable<T> {
        return a.status_ == b.status_ && a.value_ == b.value_ && a.error_ == b.error_ &&
               a.provisional_ == b.provisional_ && a.awaitingLate_ == b.awaitingLate_;
    }

private:
    Status status_ = Status::Loading;
    std::optional<T> value_;
    std::exception_ptr error_;
    bool provisional_ = false;
    bool awaitingLate_ = false;
};

template <typename T> QCoro::Task<AsyncValue<T>> AsyncValue<T>::guard(QCoro::Task<T> task) {
    std::optional<AsyncValue<T>> result;
    try {
        T value = co_await std::move(task);
        result.emplace(AsyncValue<T>::data(std::move(value)));
    } catch (...) {
        result.emplace(AsyncValue<T>::error(std::current_exception()));
    }
    co_return std::move(*result);
}

} // namespace korvane::state
