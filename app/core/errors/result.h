#pragma once

#include "core/errors/deferral.h"
#include "core/errors/failures.h"

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace korvane {

// The value of an operation that gives nothing back.
using Unit = std::monostate;

template <typename T> struct Success {
    T value;
};
template <typename T> Success(T) -> Success<T>;

template <typename T> struct ResultFailure {
    FailurePtr failure;
};

// A failure not yet tied to a value type; converts to any Result<T>.
struct FailureOf {
    FailurePtr failure;
};
inline FailureOf fail(FailurePtr failure) { return FailureOf{std::move(failure)}; }

// Either the value of a successful operation or the Failure it ended with.
template <typename T> class Result {
public:
    using ValueType = T;

    Result(Success<T> s) : state_(std::move(s)) {}
    Result(ResultFailure<T> f) : state_(std::move(f)) {}
    Result(FailureOf f) : state_(ResultFailure<T>{std::move(f.failure)}) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U, T> && !std::is_same_v<U, T>>>
    Result(Success<U> s) : state_(Success<T>{T(std::move(s.value))}) {}

    static Result success(T value) { return Result(Success<T>{std::move(value)}); }
    static Result failure(FailurePtr f) { return Result(ResultFailure<T>{std::move(f)}); }

    bool isFailure() const { return std::holds_alternative<ResultFailure<T>>(state_); }
    bool isSuccess() const { return !isFailure(); }

    // The failure handler first, then the success handler; gives what the called one gives.
    template <typename OnFailure, typename OnSuccess>
    auto fold(OnFailure&& onFailure, OnSuccess&& onSuccess) const {
        if (const auto* f = std::get_if<ResultFailure<T>>(&state_))
            return std::forward<OnFailure>(onFailure)(f->failure);
        return std::forward<OnSuccess>(onSuccess)(std::get<Success<T>>(state_).value);
    }

    std::optional<T> valueOrNull() const {
        if (const auto* s = std::get_if<Success<T>>(&state_))
            return s->value;
        return std::nullopt;
    }
    FailurePtr failureOrNull() const {
        if (const auto* f = std::get_if<ResultFailure<T>>(&state_))
            return f->failure;
        return nullptr;
    }

    // Direct access for callers that checked isFailure() first.
    const T& value() const { return std::get<Success<T>>(state_).value; }
    const FailurePtr& failure() const { return std::get<ResultFailure<T>>(state_).failure; }

private:
    std::variant<Success<T>, ResultFailure<T>> state_;
};

inline Success<Unit> success() { return Success<Unit>{Unit{}}; }

// What a save of an offline-first record gave: the record as kept, and whether the change waits
// on this computer (the service was not reached, did not take it, or an earlier change of the
// record waits before it) instead of being on the service already, and behind whose (Deferral).
template <typename T> struct Recorded {
    T value;
    Deferral deferred{};
    // The service took the record but refused what goes with it (a student's parents): its words.
    FailurePtr refusedPart{};
    // What goes with the record (a student's parents) waits on this computer, though the record
    // itself reached the service: the service did not take or did not answer its request.
    Deferral partDeferred{};
};

} // namespace korvane
