/*
 * Fills a DashboardSnapshot from the service's JSON answer through two small readers, which put 0
 * where a key gives no value.
 */
#include "features/dashboard/data/models/dashboard_snapshot.h"

#include "framework/json/json_reading.h"

namespace korvane {

namespace {

using json::Json;

// A real is accepted for a count and loses its fraction: 12.9 reads 12.
qint64 entierSnapshot(const Json& json, const char* cle) {
    return json::optionalInt64(json, cle, json::Fraction::Drop).value_or(0);
}

double reelDashboardSnapshot(const Json& json, const char* cle) {
    return json::optionalReal(json, cle).value_or(0.0);
}

} // namespace

DashboardSnapshot DashboardSnapshot::fromJson(const Json& json) {
    if (json.is_null())
        return {};
    // Checked before the first key is read; a null body has already returned with its figures at
    // 0.
    json::object(json, "Chiffres du tableau de bord");
    DashboardSnapshot s;
    s.elevesInscrits = entierSnapshot(json, "elevesInscrits");
    s.tauxRecouvrement = reelDashboardSnapshot(json, "tauxRecouvrement");
    s.tauxPresence = reelDashboardSnapshot(json, "tauxPresence");
    s.alertesNonLues = entierSnapshot(json, "alertesNonLues");
    s.recettesMois = reelDashboardSnapshot(json, "recettesMois");
    s.resteARecouvrer = reelDashboardSnapshot(json, "resteARecouvrer");
    return s;
}

} // namespace korvane
