#pragma once

#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <string_view>

namespace korvane {

// A JSON number as a 64-bit integer: a real is cut toward zero. Throws json::JsonShapeError
// ("<contexte>: key "<cle>" is out of range") for a value beyond the 64-bit range.
// `nombre` must already be a number.
qint64 entierJson(const nlohmann::ordered_json& nombre, std::string_view contexte, const char* cle);

} // namespace korvane
