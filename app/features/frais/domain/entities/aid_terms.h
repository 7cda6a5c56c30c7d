#pragma once

#include "core/utils/montant.h"

// What scholarships and discounts share: their effective amount on a schedule and how it is
// spread over the schedule's lines.

#include "features/frais/domain/entities/grille_tarifaire.h"
#include "features/frais/domain/entities/type_frais.h"

#include <optional>
#include <vector>

namespace korvane::aid {

// The aid's worth on the schedule: the percentage of its eligible lines' total (halves away
// from zero) when there is a percentage, else its fixed amount, else 0.
Montant effectiveAmount(const std::optional<Montant>& montant, const std::optional<double>& pourcentage,
                        const std::vector<TypeFrais>& limitesAuxTypes, const GrilleTarifaire& grille);

// Adds the aid's share of each line to `parts` (one slot per line of the schedule, in order).
// The effective amount is spread over the eligible lines in proportion to their amounts, by
// largest remainder (shares::byLargestRemainder, the service's split too), so the shares sum
// exactly to the effective amount; ties go to the earlier line. An aid without limits shares over the compulsory lines, the set its base is taken from.
// A base of 0 gives no share.
void addShares(const std::optional<Montant>& montant, const std::optional<double>& pourcentage,
               const std::vector<TypeFrais>& limitesAuxTypes, const GrilleTarifaire& grille,
               std::vector<qint64>& parts);

} // namespace korvane::aid
