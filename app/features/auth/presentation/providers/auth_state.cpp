/*
 * Gives the session state its shared constants, its user and a text form. The state is a variant,
 * so each value holds exactly one alternative, and the functions here choose by that alternative.
 */
#include "features/auth/presentation/providers/auth_state.h"

namespace korvane {

// Built on the first call and kept until the program ends, so the reference stays valid; the
// language makes this initialisation thread-safe.
const AuthState& AuthState::checking() {
    static const AuthState instance{AuthChecking{}};
    return instance;
}

const AuthState& AuthState::loading() {
    static const AuthState instance{AuthLoading{}};
    return instance;
}

const AuthState& AuthState::unauthenticated() {
    static const AuthState instance{AuthUnauthenticated{}};
    return instance;
}

std::optional<User> AuthState::user() const {
    if (const auto* a = as<AuthAuthenticated>())
        return a->user;
    return std::nullopt;
}

QString AuthState::toString() const {
    struct Describe {
        QString operator()(const AuthChecking&) const { return QStringLiteral("AuthChecking"); }
        QString operator()(const AuthLoading&) const { return QStringLiteral("AuthLoading"); }
        QString operator()(const AuthAuthenticated& s) const {
            return QStringLiteral("AuthAuthenticated(%1)").arg(s.user.id);
        }
        QString operator()(const AuthUnauthenticated& s) const {
            return s.message ? QStringLiteral("AuthUnauthenticated(%1)").arg(*s.message)
                             : QStringLiteral("AuthUnauthenticated");
        }
        QString operator()(const AuthError& s) const {
            return QStringLiteral("AuthError(%1)").arg(s.failure ? s.failure->toString() : QString());
        }
    };
    // std::visit needs an overload for each alternative: a state added to the variant without one
    // in Describe does not compile.
    return std::visit(Describe{}, state_);
}

} // namespace korvane
