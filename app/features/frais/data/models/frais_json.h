#pragma once

// The fees records' typed JSON reads, in one place: the same readers as the application's JSON
// kit, so moving to it is a change of include. Every mismatch is a json::JsonShapeError.

#include "framework/json/json_error.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace korvane::frais_json {

using Json = nlohmann::ordered_json;

const Json& object(const Json& json, const char* what);

QString requiredText(const Json& object, const char* key);
std::optional<QString> optionalText(const Json& object, const char* key);
// Any number, its fraction dropped.
qint64 requiredInt64(const Json& object, const char* key);
std::optional<qint64> optionalInt64(const Json& object, const char* key);
std::optional<double> optionalReal(const Json& object, const char* key);
std::optional<bool> optionalBool(const Json& object, const char* key);
// ISO-8601; no zone reads as local time, "Z" as UTC.
QDateTime requiredDateTime(const Json& object, const char* key);
std::optional<QDateTime> optionalDateTime(const Json& object, const char* key);
// Absent or null is an empty list; every element must be an object.
std::vector<Json> objectList(const Json& object, const char* key);
// Absent or null is an empty list; every element must be a text.
std::vector<QString> textList(const Json& object, const char* key);

// With milliseconds; a local time without zone, a UTC one ending in "Z".
Json writeDateTime(const std::optional<QDateTime>& when);
Json writeText(const std::optional<QString>& text);

} // namespace korvane::frais_json
