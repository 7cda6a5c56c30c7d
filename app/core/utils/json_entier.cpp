/*
 * Converts by the kind the parser stored: a value that fits returns from its own branch, and
 * everything else falls through to the single throw.
 */
#include "core/utils/json_entier.h"

#include "framework/json/json_error.h"

#include <cmath>
#include <limits>
#include <string>

namespace korvane {

qint64 entierJson(const nlohmann::ordered_json& nombre, std::string_view contexte, const char* cle) {
    // Tested first because is_number_integer is true for unsigned numbers too.
    if (nombre.is_number_unsigned()) {
        const auto u = nombre.get<quint64>();
        if (u <= quint64(std::numeric_limits<qint64>::max()))
            return qint64(u);
    } else if (nombre.is_number_integer()) {
        return nombre.get<qint64>();
    } else {
        // Beyond the 64-bit range a real has no integer value.
        const double d = std::trunc(nombre.get<double>());
        // The upper bound is exclusive, as 2^63 itself does not fit; NaN fails both comparisons.
        if (d >= -9.223372036854775808e18 && d < 9.223372036854775808e18)
            return qint64(d);
    }
    throw json::JsonShapeError(std::string(contexte) + ": key \"" + cle + "\" is out of range");
}

} // namespace korvane
