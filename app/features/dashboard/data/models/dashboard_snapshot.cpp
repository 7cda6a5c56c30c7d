#include "features/dashboard/data/models/dashboard_snapshot.h"

#include "core/utils/json_entier.h"
#include "framework/json/json_error.h"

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
    return v ? entierJson(*v, "dashboard snapshot", cle) : 0;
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
