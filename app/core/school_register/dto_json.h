#pragma once

// The JSON values the student and class records write.

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace korvane::dto_json {

using Json = nlohmann::ordered_json;

inline Json text(const QString& value) {
    return value.toStdString();
}

inline Json textOrNull(const std::optional<QString>& value) {
    return value ? Json(value->toStdString()) : Json(nullptr);
}

} // namespace korvane::dto_json
