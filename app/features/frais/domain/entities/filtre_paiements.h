#pragma once

#include "features/frais/domain/entities/mode_paiement.h"
#include "features/frais/domain/entities/statut_paiement.h"

#include <QDateTime>

#include <optional>

namespace korvane {

// The criteria of the cash journal's payment list; every criterion is optional.
struct FiltrePaiements {
    std::optional<ModePaiement> mode;
    std::optional<StatutPaiement> statut;
    std::optional<QDateTime> dateDebut;
    std::optional<QDateTime> dateFin;

    // What copyWith changes: `filtre.copyWith({.mode = ModePaiement::cheque})`. A date cannot be
    // emptied here; the empty filter is parDefaut().
    struct Changes {
        std::optional<QDateTime> dateDebut{};
        std::optional<QDateTime> dateFin{};
        std::optional<ModePaiement> mode{};
        std::optional<StatutPaiement> statut{};
        // Empties the mode, whatever `mode` says.
        bool effacerMode = false;
        bool effacerStatut = false;
    };
    FiltrePaiements copyWith(const Changes& changes) const;

    // The one shared empty filter.
    static const FiltrePaiements& parDefaut();

    friend bool operator==(const FiltrePaiements&, const FiltrePaiements&) = default;
};

} // namespace korvane
