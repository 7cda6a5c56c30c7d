#include "features/dashboard/data/models/dashboard_snapshot.h"

#include "framework/json/json_error.h"

#include <cmath>
#include <limits>
#include <string>

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

const Json* chiffre(const Json& json, const char* cle) {
    const auto it = json.find(cle);
    if (it == json.end() || it->is_null())
        return nullptr;
    if (!it->is_number())
        throw json::JsonShapeError(std::string("dashboard snapshot: key \"") + cle +
                                   "\" must be a number, got " + it->type_name());
    return &*it;
}

qint64 entier(const Json& json, const char* cle) {
    const Json* v = chiffre(json, cle);
    if (!v)
        return 0;
    const auto horsLimites = [cle] {
        return json::JsonShapeError(std::string("dashboard snapshot: key \"") + cle + "\" is out of range");
    };
    if (v->is_number_unsigned()) {
        const auto u = v->get<quint64>();
        if (u > quint64(std::numeric_limits<qint64>::max()))
            throw horsLimites();
        return qint64(u);
    }
    if (v->is_number_integer())
        return v->get<qint64>();
    // A real is cut toward zero; beyond the 64-bit range it has no integer value.
    const double d = std::trunc(v->get<double>());
    if (!(d >= -9.223372036854775808e18 && d < 9.223372036854775808e18))
        throw horsLimites();
    return qint64(d);
}

double reel(const Json& json, const char* cle) {
    const Json* v = chiffre(json, cle);
    return v ? v->get<double>() : 0.0;
}

} // namespace

DashboardSnapshot DashboardSnapshot::fromJson(const Json& json) {
    if (json.is_null())
        return {};
    if (!json.is_object())
        throw json::JsonShapeError(std::string("dashboard snapshot: expected an object, got ") +
                                   json.type_name());
    DashboardSnapshot s;
    s.elevesInscrits = entier(json, "elevesInscrits");
    s.tauxRecouvrement = reel(json, "tauxRecouvrement");
    s.tauxPresence = reel(json, "tauxPresence");
    s.alertesNonLues = entier(json, "alertesNonLues");
    s.recettesMois = reel(json, "recettesMois");
    s.resteARecouvrer = reel(json, "resteARecouvrer");
    return s;
}

} // namespace korvane
