#pragma once

#include "core/utils/montant.h"
#include "features/frais/domain/entities/grille_tarifaire.h"
#include "features/frais/domain/entities/type_frais.h"

#include <optional>
#include <vector>

namespace korvane {

// A discount granted to a student. Its kind is read from the wire and not kept.
struct RemiseElement {
    // A fixed amount.
    std::optional<Montant> montant{};
    // A percentage of the eligible fees (25.0 is a quarter); wins over montant.
    std::optional<double> pourcentage{};
    // The fee kinds it applies to; empty means the compulsory lines.
    std::vector<TypeFrais> limitesAuxTypes{};

    Montant montantEffectifSur(const GrilleTarifaire& grille) const;
    // Adds this aid's share of each line to `parts`, one slot per line of `grille`.
    void addSharesOn(const GrilleTarifaire& grille, std::vector<qint64>& parts) const;

    friend bool operator==(const RemiseElement&, const RemiseElement&) = default;
};

} // namespace korvane
