#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace korvane {

// A subject as the web service sends and receives it.
struct MatiereDto {
    QString id;
    QString code;
    QString libelle;
    QString etablissementId;
    bool actif = true;
    std::optional<QString> observations;

    // "actif" absent or null reads true; "observations" may be absent or null.
    static MatiereDto fromJson(const nlohmann::ordered_json& json);
    // The 6 keys in order, null for absent values.
    nlohmann::ordered_json toJson() const;
};

} // namespace korvane
