#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace korvane {

// The class record of the web service. `niveau` is a level code or name as received,
// `filiere` a stream name.
struct ClasseDto {
    QString id;
    QString nom;
    QString niveau;
    std::optional<QString> filiere;
    QString anneeAcademique;
    QString etablissementId;
    qint64 effectifMax = 60;
    qint64 effectifActuel = 0;
    bool actif = true;

    // Defaults: "effectifMax" 60, "effectifActuel" 0, "actif" true; numbers lose their fraction.
    static ClasseDto fromJson(const nlohmann::ordered_json& json);
    // The 9 keys in order, null for absent values.
    nlohmann::ordered_json toJson() const;
    // An edit as sent: toJson without "actif", since an edit leaves the class archived or active
    // as the service holds it (an archive made elsewhere meanwhile stands).
    nlohmann::ordered_json toEditJson() const;
};

} // namespace korvane
