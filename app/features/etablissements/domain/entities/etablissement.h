#pragma once

#include <QString>

#include <optional>

namespace korvane {

// A school or institute of the network, with the fields its documents print.
struct Etablissement {
    QString id;
    QString nom;
    QString code;
    QString region;
    std::optional<QString> adresse;
    std::optional<QString> telephone;
    std::optional<QString> email;
    std::optional<QString> departement;
    std::optional<QString> commune;
    std::optional<QString> directeur;
    std::optional<QString> sousTitre;
    std::optional<QString> siteWeb;
    std::optional<QString> numeroEmployeur;
    std::optional<QString> tutelles;
    std::optional<QString> devise;
    std::optional<QString> releveTutelles;
    std::optional<QString> releveEcole;
    std::optional<QString> releveSignataire;

    // The commune and the department when they are non-empty, then the region (always), joined
    // by ", ".
    QString localisation() const;

    friend bool operator==(const Etablissement&, const Etablissement&) = default;
};

} // namespace korvane
