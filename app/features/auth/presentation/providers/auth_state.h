#pragma once

#include "core/auth/user.h"
#include "core/errors/failures.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace korvane {

// The stored session is being checked; the first state.
struct AuthChecking {
    friend bool operator==(const AuthChecking&, const AuthChecking&) = default;
};
// A sign-in is in progress.
struct AuthLoading {
    friend bool operator==(const AuthLoading&, const AuthLoading&) = default;
};
// A user is signed in.
struct AuthAuthenticated {
    User user;
    // Which sign-in of the program this is: each sign-in, even of the same account, has its own.
    std::uint64_t signIn = 0;
    // The session is not remembered after the program closes (no usable keychain).
    bool keptForThisRunOnly = false;
    // Restored from the account stored on this computer before the service answered: its check of
    // the session goes on.
    bool checkPending = false;
    friend bool operator==(const AuthAuthenticated&, const AuthAuthenticated&) = default;
};
// Nobody is signed in; the message, when present, says why the check failed or why the session
// ended; the e-mail, when present, is that of the account whose session the service ended.
struct AuthUnauthenticated {
    std::optional<QString> message;
    std::optional<QString> email;
    friend bool operator==(const AuthUnauthenticated&, const AuthUnauthenticated&) = default;
};
// The last sign-in failed; nobody is signed in. Failures compare as objects.
struct AuthError {
    FailurePtr failure;
    friend bool operator==(const AuthError&, const AuthError&) = default;
};

// The session state: one of the five states above.
//
//   const AuthState s = scope.read(authNotifierProvider);
//   if (const auto* a = s.as<AuthAuthenticated>()) show(a->user);
//   else if (s.is<AuthLoading>()) busy();
class AuthState {
public:
    using Variant =
        std::variant<AuthChecking, AuthLoading, AuthAuthenticated, AuthUnauthenticated, AuthError>;

    AuthState(AuthChecking s)
        : state_(s) {}
    AuthState(AuthLoading s)
        : state_(s) {}
    AuthState(AuthAuthenticated s)
        : state_(std::move(s)) {}
    AuthState(AuthUnauthenticated s)
        : state_(std::move(s)) {}
    AuthState(AuthError s)
        : state_(std::move(s)) {}

    // The shared constants.
    static const AuthState& checking();
    static const AuthState& loading();
    // Without a message.
    static const AuthState& unauthenticated();

    template <typename S> bool is() const { return std::holds_alternative<S>(state_); }
    // A pointer into this value: a temporary (a `scope.read(...)` result) would leave it dangling.
    template <typename S> const S* as() const& { return std::get_if<S>(&state_); }
    template <typename S> const S* as() const&& = delete;
    const Variant& variant() const& { return state_; }
    const Variant& variant() const&& = delete;

    // The user of an authenticated state, else nothing.
    std::optional<User> user() const;

    // "AuthChecking", "AuthAuthenticated(<id>)", "AuthError(<failure>)"...
    QString toString() const;

    friend bool operator==(const AuthState&, const AuthState&) = default;

private:
    Variant state_;
};

} // namespace korvane
