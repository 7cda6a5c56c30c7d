#include "features/auth/data/models/user_dto.h"

#include "features/auth/data/models/json_reading.h"

namespace korvane {

using namespace json_reading;

namespace {

Json textOrNull(const std::optional<QString>& text) {
    return text ? Json(text->toStdString()) : Json(nullptr);
}

} // namespace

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
    dto.actif = optionalBool(json, "actif").value_or(true);
    if (const auto text = optionalText(json, "derniereConnexion")) {
        const QDateTime when = QDateTime::fromString(*text, Qt::ISODateWithMs);
        if (!when.isValid())
            throw JsonShapeError(QStringLiteral("Clé « derniereConnexion » : date illisible"));
        dto.derniereConnexion = when;
    }
    return dto;
}

Json UserDto::toJson() const {
    return Json{
        {"id", id.toStdString()},
        {"email", email.toStdString()},
        {"nom", nom.toStdString()},
        {"prenom", prenom.toStdString()},
        {"role", role.toStdString()},
        {"etablissementId", textOrNull(etablissementId)},
        {"telephone", textOrNull(telephone)},
        {"photoUrl", textOrNull(photoUrl)},
        {"actif", actif},
        {"derniereConnexion", derniereConnexion
                                  ? Json(derniereConnexion->toString(Qt::ISODateWithMs).toStdString())
                                  : Json(nullptr)},
    };
}

} // namespace korvane
