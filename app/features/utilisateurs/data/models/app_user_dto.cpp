/*
 * Reads an account from JSON with a default for each missing field, then maps it to the domain
 * entity. The role stays a plain string in the DTO and becomes a UserRole only in toEntity().
 */
#include "features/utilisateurs/data/models/app_user_dto.h"

#include "framework/json/json_reading.h"

namespace korvane {

AppUserDto AppUserDto::fromJson(const nlohmann::ordered_json& json) {
    const json::Json& o = json::object(json, "Utilisateur");
    AppUserDto dto;
    dto.id = json::textOr(o, "id");
    dto.email = json::textOr(o, "email");
    dto.nom = json::textOr(o, "nom");
    dto.prenom = json::textOr(o, "prenom");
    dto.role = json::optionalText(o, "role").value_or(QStringLiteral("parent"));
    dto.etablissementId = json::optionalText(o, "etablissementId");
    dto.telephone = json::optionalText(o, "telephone");
    dto.actif = json::optionalBool(o, "actif").value_or(true);
    dto.motDePasseInitial = json::optionalText(o, "motDePasseInitial");
    return dto;
}

// The entity has no place for etablissementId or motDePasseInitial, so both are dropped here; a
// caller that needs the password must read it from the DTO.
AppUser AppUserDto::toEntity() const {
    return AppUser{.id = id,
                   .email = email,
                   .nom = nom,
                   .prenom = prenom,
                   .role = UserRole::fromString(role),
                   .telephone = telephone,
                   .actif = actif};
}

} // namespace korvane
