#pragma once

#include "core/school_register/statut_eleve.h"

#include <QString>

#include <optional>

namespace korvane {

// The student search filter; the empty filter sets nothing.
//
//   FiltreEleves{.recherche = QStringLiteral("Issa")}
//   filtre.copyWith({.classeId = id});  filtre.copyWith({.effacerClasse = true});
struct FiltreEleves {
    std::optional<QString> recherche{};
    std::optional<QString> classeId{};
    std::optional<StatutEleve> statut{};
    std::optional<Sexe> sexe{};

    // Given values replace the current ones; a clearing flag empties its field whatever is given.
    // The text has no flag: pass an empty text to clear it.
    struct Changes {
        std::optional<QString> classeId{};
        std::optional<QString> recherche{};
        std::optional<Sexe> sexe{};
        std::optional<StatutEleve> statut{};
        bool effacerClasse = false;
        bool effacerSexe = false;
        bool effacerStatut = false;
    };

    // No text (or a blank one) and no class, status or sex.
    bool estVide() const;
    FiltreEleves copyWith(const Changes& changes) const;

    friend bool operator==(const FiltreEleves&, const FiltreEleves&) = default;
};

} // namespace korvane
