#pragma once

#include "features/utilisateurs/domain/entities/app_user.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace korvane {

// An account as the web service sends it.
struct AppUserDto {
    QString id;
    QString email;
    QString nom;
    QString prenom;
    QString role; // the wire code, "parent" when absent
    std::optional<QString> etablissementId;
    std::optional<QString> telephone;
    bool actif = true;
    std::optional<QString> motDePasseInitial;

    // Absent or null keys take their defaults; a value of another JSON type throws
    // json::JsonShapeError, as does anything but an object.
    static AppUserDto fromJson(const nlohmann::ordered_json& json);
    AppUser toEntity() const;
};

} // namespace korvane
