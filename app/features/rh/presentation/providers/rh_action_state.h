#pragma once

#include "core/errors/failures.h"

#include <QString>

#include <variant>

namespace korvane {

// No payroll write running, or the last outcome was shown.
struct RhIdle {
    friend bool operator==(const RhIdle&, const RhIdle&) = default;
};
struct RhSubmitting {
    friend bool operator==(const RhSubmitting&, const RhSubmitting&) = default;
};
struct RhSuccess {
    QString message;
    friend bool operator==(const RhSuccess&, const RhSuccess&) = default;
};
// A payment or a cancellation failed: the page shows it, the dialog being closed already.
struct RhError {
    FailurePtr failure;
    friend bool operator==(const RhError&, const RhError&) = default;
};

class RhActionState {
public:
    using Variant = std::variant<RhIdle, RhSubmitting, RhSuccess, RhError>;

    RhActionState(RhIdle s = {})
        : state_(s) {}
    RhActionState(RhSubmitting s)
        : state_(s) {}
    RhActionState(RhSuccess s)
        : state_(std::move(s)) {}
    RhActionState(RhError s)
        : state_(std::move(s)) {}

    template <typename S> bool is() const { return std::holds_alternative<S>(state_); }
    // A pointer into this value: a temporary (a `scope.read(...)` result) would leave it dangling.
    template <typename S> const S* as() const& { return std::get_if<S>(&state_); }
    template <typename S> const S* as() const&& = delete;

    friend bool operator==(const RhActionState&, const RhActionState&) = default;

private:
    Variant state_;
};

} // namespace korvane
