#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace korvane {

// The web service's user.
struct UserDto {
    QString id;
    QString email;
    QString nom;
    QString prenom;
    // The wire code as received, aliases included.
    QString role;
    std::optional<QString> etablissementId;
    std::optional<QString> telephone;
    std::optional<QString> photoUrl;
    bool actif = true;
    std::optional<QDateTime> derniereConnexion;

    // Throws JsonShapeError for a missing or mistyped key, or an unreadable date.
    static UserDto fromJson(const nlohmann::ordered_json& json);
    // The same ten keys, absent values as null, the date as ISO-8601 text.
    nlohmann::ordered_json toJson() const;
};

} // namespace korvane
