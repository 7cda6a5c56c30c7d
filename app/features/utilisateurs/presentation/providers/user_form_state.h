#pragma once

#include "core/errors/failures.h"

#include <QString>

#include <variant>

namespace korvane {

// No action running, or the last result was consumed.
struct UserFormIdle {
    friend bool operator==(const UserFormIdle&, const UserFormIdle&) = default;
};
// A creation, modification or reset is running.
struct UserFormSubmitting {
    friend bool operator==(const UserFormSubmitting&, const UserFormSubmitting&) = default;
};
// The last modification succeeded.
struct UserFormSuccess {
    friend bool operator==(const UserFormSuccess&, const UserFormSuccess&) = default;
};
// The last action failed.
struct UserFormError {
    FailurePtr failure;
    friend bool operator==(const UserFormError&, const UserFormError&) = default;
};
// A creation or a reset succeeded; the password is shown once, then reset() drops it.
struct UserFormPasswordShown {
    QString motDePasse;
    friend bool operator==(const UserFormPasswordShown&, const UserFormPasswordShown&) = default;
};

class UserFormState {
public:
    using Variant =
        std::variant<UserFormIdle, UserFormSubmitting, UserFormSuccess, UserFormError, UserFormPasswordShown>;

    UserFormState(UserFormIdle s = {})
        : state_(s) {}
    UserFormState(UserFormSubmitting s)
        : state_(s) {}
    UserFormState(UserFormSuccess s)
        : state_(s) {}
    UserFormState(UserFormError s)
        : state_(std::move(s)) {}
    UserFormState(UserFormPasswordShown s)
        : state_(std::move(s)) {}

    template <typename S> bool is() const { return std::holds_alternative<S>(state_); }
    // A pointer into this value: a temporary (a `scope.read(...)` result) would leave it dangling.
    template <typename S> const S* as() const& { return std::get_if<S>(&state_); }
    template <typename S> const S* as() const&& = delete;

    friend bool operator==(const UserFormState&, const UserFormState&) = default;

private:
    Variant state_;
};

} // namespace korvane
