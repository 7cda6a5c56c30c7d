#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace korvane {

struct CreateUserPayload {
    QString email;
    QString nom;
    QString prenom;
    QString role; // wire code
    QString telephone;
    std::optional<QString> etablissementId;

    // "email", "nom", "prenom", "role"; then "telephone" and "etablissementId" when not empty.
    nlohmann::ordered_json toJson() const;
};

// The e-mail address cannot be changed.
struct UpdateUserPayload {
    QString nom;
    QString prenom;
    QString telephone;
    QString role; // wire code
    bool actif = true;

    // The five keys always, "telephone" possibly "".
    nlohmann::ordered_json toJson() const;
};

} // namespace korvane
