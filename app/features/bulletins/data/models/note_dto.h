#pragma once

#include "framework/json/precise_date_time.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace korvane {

// A grade as the web service sends and receives it; also the payload of its queue entry.
struct NoteDto {
    QString id;
    QString eleveId;
    QString matiereClasseId;
    QString periodeId;
    double valeur = 0.0;
    json::PreciseDateTime dateAttribution;
    QString encodeePar;
    std::optional<QString> observation;
    bool absent = false;

    // "valeur" any number; "observation" and "absent" may be absent or null (absent: false).
    // Anything else missing or mistyped throws json::JsonShapeError.
    static NoteDto fromJson(const nlohmann::ordered_json& json);
    // The 9 keys in order, null for absent values.
    nlohmann::ordered_json toJson() const;
};

} // namespace korvane
