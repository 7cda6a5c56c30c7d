// Sign-in, refresh, sign-out, the signed-in user, and the service's own health.

#include "demo-service/demo_router.h"
#include "demo-service/demo_school.h"
#include "demo-service/demo_tokens.h"

namespace korvane::demo {

namespace auth_routes {

// Answers the sign-in, renewal and sign-out calls, and reports the caller's own account and the
// service's health. Signing in checks a password and renewing trades in a refresh token, but both
// end in tokensFor, so their replies have the same shape: a token pair and the user. The handlers
// keep no state of their own, working on the accounts in call.school and the tokens in
// call.tokens. Sign-out and /auth/me dereference call.caller, so they must stay registered as
// SignedIn.
const QString sessionExpiree = QStringLiteral("Session expirée. Veuillez vous reconnecter.");

Json tokensFor(DemoCall& call, const DemoUser& user) {
    // The access token carries the role and establishment, the refresh token is issued from the id
    // alone. Since refresh reads the account again before coming here, a changed role shows in the
    // next access token.
    const Json claims = {{"sub", utf8(user.id)},
                         {"email", utf8(user.email)},
                         {"role", utf8(user.role)},
                         {"etablissementId", textOrNull(user.etablissementId)}};
    return {{"accessToken", utf8(call.tokens.issueAccess(claims, call.now))},
            {"refreshToken", utf8(call.tokens.issueRefresh(user.id, call.now))},
            {"tokenType", "Bearer"},
            {"expiresIn", call.tokens.accessTtl().count()}};
}

DemoReply login(DemoCall& call) {
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return DemoReply::validation(QStringLiteral("Email et mot de passe requis."));
    const QString email = textOf(*body, "email").value_or(QString()).trimmed();
    // Unlike the email, the password is not trimmed: spaces around it count.
    const QString motDePasse = textOf(*body, "motDePasse").value_or(QString());
    Json details = Json::object();
    if (email.isEmpty())
        details["email"] = "L'email est requis.";
    if (motDePasse.isEmpty())
        details["motDePasse"] = "Le mot de passe est requis.";
    if (!details.empty())
        return DemoReply::validation(QStringLiteral("Email et mot de passe requis."), std::move(details));

    DemoUser* user = call.school.findUserByEmail(email);
    // An unknown email and a wrong password get the same answer, so the reply does not tell which
    // accounts exist. The disabled check comes after it, so only someone who gave the right
    // password learns that the account is disabled.
    if (!user || !user->checkPassword(motDePasse))
        return DemoReply::unauthorized(QStringLiteral("Identifiants incorrects."));
    if (!user->actif)
        return DemoReply::forbidden(QStringLiteral("Compte désactivé. Contactez votre administrateur."));
    user->derniereConnexion = call.now;
    return DemoReply::ok({{"tokens", tokensFor(call, *user)}, {"user", user->toJson()}});
}

DemoReply refresh(DemoCall& call) {
    const auto body = call.request.json();
    const auto token = body ? textOf(*body, "refreshToken") : std::nullopt;
    if (!token || token->isEmpty())
        return DemoReply::validation(QStringLiteral("Jeton de rafraîchissement requis."),
                                     {{"refreshToken", "Le jeton de rafraîchissement est requis."}});
    const auto userId = call.tokens.consumeRefresh(*token, call.now);
    DemoUser* user = userId ? call.school.findUserById(*userId) : nullptr;
    // A token that yields no user, a user no longer held and a disabled account all end the
    // session with one message.
    if (!user || !user->actif)
        return DemoReply::unauthorized(sessionExpiree);
    return DemoReply::ok({{"tokens", tokensFor(call, *user)}, {"user", user->toJson()}});
}

DemoReply logout(DemoCall& call) {
    const auto body = call.request.json();
    // Signing out without a body or token still succeeds; there is just nothing to revoke.
    if (const auto token = body ? textOf(*body, "refreshToken") : std::nullopt)
        call.tokens.revokeRefresh(*token, call.caller->id);
    return DemoReply::ok({{"message", "Déconnexion effectuée."}});
}

} // namespace auth_routes

void addAuthRoutes(DemoRouter& router) {
    using namespace auth_routes;
    using A = DemoRouter::Access;
    router.add(QStringLiteral("POST"), QStringLiteral("/auth/login"), A::Public, login);
    router.add(QStringLiteral("POST"), QStringLiteral("/auth/refresh"), A::Public, refresh);
    router.add(QStringLiteral("POST"), QStringLiteral("/auth/logout"), A::SignedIn, logout);
    router.add(QStringLiteral("GET"), QStringLiteral("/auth/me"), A::SignedIn,
               [](DemoCall& call) { return DemoReply::ok(call.caller->toJson()); });
    // Whether the service answers at all: the client asks it to learn that the service is back.
    router.add(QStringLiteral("GET"), QStringLiteral("/health"), A::Public, [](DemoCall&) {
        return DemoReply::ok({{"status", "ok"}});
    });
}

} // namespace korvane::demo
