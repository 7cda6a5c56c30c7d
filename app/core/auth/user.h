#pragma once

#include "core/auth/user_role.h"

#include <QString>

#include <optional>

namespace korvane {

// The signed-in user as the rest of the system sees it.
struct User {
    QString id;
    QString email;
    QString nom;
    QString prenom;
    UserRole role = UserRole::parent;
    // Absent for users above establishments, such as the super administrator.
    std::optional<QString> etablissementId;
    std::optional<QString> telephone;

    // "Prénom NOM"
    QString nomComplet() const;
    // The first letters of prenom and nom, upper-cased; an empty part gives nothing.
    QString initiales() const;

    // The same account: only the ids are compared.
    friend bool operator==(const User& a, const User& b) { return a.id == b.id; }
};

} // namespace korvane
