/*
 * Reads fields from a JSON object and checks their type before converting them. The required
 * readers throw on a missing key, the optional ones return nullopt, and a null value counts as
 * missing in both.
 */
#pragma once

// Typed reads of the web service's JSON objects; every mismatch is a JsonShapeError.

#include "features/auth/data/models/json_shape_error.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace korvane::json_reading {

using Json = nlohmann::ordered_json;

// Passes the same object through, so the check can be used inside an expression; what only names
// the value in the error.
inline const Json& object(const Json& json, const char* what) {
    if (!json.is_object())
        throw JsonShapeError(QStringLiteral("%1 : objet JSON attendu").arg(QLatin1String(what)));
    return json;
}

// The reference points into json, which must stay alive while it is used.
inline const Json& requiredKey(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        throw JsonShapeError(QStringLiteral("Clé « %1 » absente").arg(QLatin1String(key)));
    return *it;
}

inline QString requiredText(const Json& json, const char* key) {
    const Json& value = requiredKey(json, key);
    if (!value.is_string())
        throw JsonShapeError(QStringLiteral("Clé « %1 » : texte attendu").arg(QLatin1String(key)));
    return QString::fromStdString(value.get<std::string>());
}

// An empty string is present and is returned as such, not as nullopt.
inline std::optional<QString> optionalText(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw JsonShapeError(QStringLiteral("Clé « %1 » : texte attendu").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

// No conversion is made: 1 or "true" throws.
inline std::optional<bool> optionalBool(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    if (!it->is_boolean())
        throw JsonShapeError(QStringLiteral("Clé « %1 » : booléen attendu").arg(QLatin1String(key)));
    return it->get<bool>();
}

} // namespace korvane::json_reading
