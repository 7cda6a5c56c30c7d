#pragma once

#include "core/auth/user_role.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvane {

// An account as the administrators see it; not the signed-in `User`.
struct AppUser {
    QString id;
    QString email;
    QString nom;
    QString prenom;
    UserRole role = UserRole::parent;
    std::optional<QString> telephone;
    bool actif = true;

    // The first letters of prenom and nom, upper-cased; "?" when both names are empty.
    QString initiales() const;
    // "Prénom Nom", trimmed.
    QString nomComplet() const;

    friend bool operator==(const AppUser&, const AppUser&) = default;
};

// The filter of the account list. It has no criteria: the list is never filtered on the web
// service.
struct UserSearchQuery {
    std::vector<std::pair<QString, QString>> queryParameters() const { return {}; }
    friend bool operator==(const UserSearchQuery&, const UserSearchQuery&) = default;
};

// A created account and the password the web service made for it ("" when it sent none).
struct UserAvecMotDePasse {
    AppUser user;
    QString motDePasseInitial;
};

} // namespace korvane
