/*
 * Converts a user between JSON and UserDto in both directions. Reading insists on the identity,
 * name and role texts and lets the rest be absent; writing puts out a key for absent values too.
 */
#include "features/auth/data/models/user_dto.h"

#include "framework/json/json_reading.h"

namespace korvane {

using namespace json;

UserDto UserDto::fromJson(const Json& json) {
    object(json, "user");
    UserDto dto;
    dto.id = requiredText(json, "id");
    dto.email = requiredText(json, "email");
    dto.nom = requiredText(json, "nom");
    dto.prenom = requiredText(json, "prenom");
    dto.role = requiredText(json, "role");
    dto.etablissementId = optionalText(json, "etablissementId");
    dto.telephone = optionalText(json, "telephone");
    dto.photoUrl = optionalText(json, "photoUrl");
    // A user sent without this key counts as active, the same default as the field's own; an
    // explicit false is kept.
    dto.actif = optionalBool(json, "actif").value_or(true);
    dto.derniereConnexion = optionalDateTime(json, "derniereConnexion");
    return dto;
}

// The role goes out exactly as it was received, since fromJson does not normalise it.
Json UserDto::toJson() const {
    return Json{
        {"id", id.toStdString()},
        {"email", email.toStdString()},
        {"nom", nom.toStdString()},
        {"prenom", prenom.toStdString()},
        {"role", role.toStdString()},
        {"etablissementId", textValue(etablissementId)},
        {"telephone", textValue(telephone)},
        {"photoUrl", textValue(photoUrl)},
        {"actif", actif},
        {"derniereConnexion", dateTimeValue(derniereConnexion)},
    };
}

} // namespace korvane
