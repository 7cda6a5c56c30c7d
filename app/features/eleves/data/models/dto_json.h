#pragma once

// Typed reads and writes of the student and class records' JSON; a mismatch is a
// json::JsonShapeError naming the key.

#include "framework/json/json_error.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace korvane::dto_json {

using Json = nlohmann::ordered_json;

const Json& object(const Json& json, const char* what);
QString requiredText(const Json& object, const char* key);
std::optional<QString> optionalText(const Json& object, const char* key);
std::optional<bool> optionalBool(const Json& object, const char* key);
// A number cut toward zero (45.9 gives 45).
std::optional<qint64> optionalInt64Dropping(const Json& object, const char* key);
// Any ISO-8601 date or date-time; a date alone is local midnight.
QDateTime requiredDateTime(const Json& object, const char* key);
std::optional<QDateTime> optionalDateTime(const Json& object, const char* key);

// "2025-09-01T08:30:00.250" with "Z" for UTC and the offset for a fixed offset.
QString writeDateTime(const QDateTime& when);
Json text(const QString& value);
Json textOrNull(const std::optional<QString>& value);

} // namespace korvane::dto_json
