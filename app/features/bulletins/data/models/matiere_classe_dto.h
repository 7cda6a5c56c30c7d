#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace korvane {

// A subject assignment as the web service sends it.
struct MatiereClasseDto {
    QString id;
    QString matiereId;
    QString classeId;
    qint64 coefficient = 1;
    QString anneeAcademique;
    std::optional<QString> enseignantId;
    bool actif = true;

    // "coefficient" must be a JSON integer (2.0 and "2" are refused); "enseignantId" may be
    // absent or null; "actif" absent or null reads true.
    static MatiereClasseDto fromJson(const nlohmann::ordered_json& json);
    // The 7 keys in order, null for absent values.
    nlohmann::ordered_json toJson() const;
};

} // namespace korvane
