#pragma once

#include "core/errors/failures.h"

#include <QString>

#include <variant>

namespace korvane {

// No action running, or the last outcome was shown.
struct CommIdle {
    friend bool operator==(const CommIdle&, const CommIdle&) = default;
};
struct CommSubmitting {
    friend bool operator==(const CommSubmitting&, const CommSubmitting&) = default;
};
struct CommSuccess {
    QString message;
    friend bool operator==(const CommSuccess&, const CommSuccess&) = default;
};
// The last action failed.
struct CommError {
    FailurePtr failure;
    friend bool operator==(const CommError&, const CommError&) = default;
};

class CommActionState {
public:
    using Variant = std::variant<CommIdle, CommSubmitting, CommSuccess, CommError>;

    CommActionState(CommIdle s = {})
        : state_(s) {}
    CommActionState(CommSubmitting s)
        : state_(s) {}
    CommActionState(CommSuccess s)
        : state_(std::move(s)) {}
    CommActionState(CommError s)
        : state_(std::move(s)) {}

    template <typename S> bool is() const { return std::holds_alternative<S>(state_); }
    // A pointer into this value: a temporary (a `scope.read(...)` result) would leave it dangling.
    template <typename S> const S* as() const& { return std::get_if<S>(&state_); }
    template <typename S> const S* as() const&& = delete;

    friend bool operator==(const CommActionState&, const CommActionState&) = default;

private:
    Variant state_;
};

} // namespace korvane
