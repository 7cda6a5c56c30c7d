#pragma once

#include "core/school_register/niveau_scolaire.h"

#include <QString>

#include <optional>

namespace korvane {

// The class list filter; the empty filter sets nothing.
struct FiltreClasses {
    std::optional<QString> recherche{};
    std::optional<NiveauScolaire> niveau{};
    std::optional<QString> anneeAcademique{};
    std::optional<bool> actif{};

    // Given values replace the current ones; a clearing flag empties its field whatever is given.
    struct Changes {
        std::optional<bool> actif{};
        std::optional<QString> anneeAcademique{};
        std::optional<NiveauScolaire> niveau{};
        std::optional<QString> recherche{};
        bool effacerActif = false;
        bool effacerAnnee = false;
        bool effacerNiveau = false;
    };

    bool estVide() const;
    FiltreClasses copyWith(const Changes& changes) const;

    friend bool operator==(const FiltreClasses&, const FiltreClasses&) = default;
};

} // namespace korvane
