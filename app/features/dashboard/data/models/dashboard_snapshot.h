#pragma once

#include <QtGlobal>

#include <nlohmann/json.hpp>

namespace korvane {

// The home screen's key figures for one academic year.
struct DashboardSnapshot {
    qint64 elevesInscrits = 0;
    // Fractions: 0.853 is 85.3 %.
    double tauxRecouvrement = 0;
    double tauxPresence = 0;
    qint64 alertesNonLues = 0;
    // Francs CFA.
    double recettesMois = 0;
    double resteARecouvrer = 0;

    // Each figure from the key of the same name: absent or null reads 0, a real read for an
    // integer is cut toward zero. Throws json::JsonShapeError for a value that is not a number
    // and for a body that is not an object (null counts as an empty object).
    static DashboardSnapshot fromJson(const nlohmann::ordered_json& json);

    friend bool operator==(const DashboardSnapshot&, const DashboardSnapshot&) = default;
};

} // namespace korvane
