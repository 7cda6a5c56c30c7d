/*
 * Values a fixed or percentage aid on a fee schedule and splits that value over the schedule's
 * lines. Both entry points turn the aid's type limits into a bit mask that selects the eligible
 * lines. addShares then weighs those lines by amount and adds the result to totals owned by the
 * caller, so several aids can build up in one vector.
 */
#include "features/frais/domain/entities/aid_terms.h"

#include "framework/numbers/proportional_shares.h"

#include <algorithm>

namespace korvane::aid {

namespace {

// Fee kinds as bits, so an eligibility test is one AND.
unsigned typeMask(const std::vector<TypeFrais>& types) {
    // A type's index must stay below the bit width of unsigned, or the shift is undefined.
    unsigned masque = 0;
    for (TypeFrais type : types)
        masque |= 1u << type.index();
    return masque;
}

// Without limits the mask is 0 and only compulsory lines count; with limits, an optional line
// counts too when its type is listed.
bool isEligible(const LigneTarifaire& ligne, unsigned masque) {
    return masque == 0 ? ligne.obligatoire : (masque & (1u << ligne.type.index())) != 0;
}

__int128 eligibleBase(const GrilleTarifaire& grille, unsigned masque) {
    __int128 total = 0;
    for (const LigneTarifaire& ligne : grille.lignes) {
        if (isEligible(ligne, masque))
            total += ligne.montant;
    }
    return total;
}

Montant effectiveOnBase(const std::optional<Montant>& montant, const std::optional<double>& pourcentage,
                        __int128 base) {
    if (!pourcentage)
        return montant.value_or(Montant{});
    // 15 % of a base of 50010 is 7501.5, which becomes 7502; a result that cannot be rounded to an
    // amount counts as 0.
    return Montant::rounded(static_cast<double>(base) * *pourcentage / 100.0).value_or(Montant{});
}

} // namespace

Montant effectiveAmount(const std::optional<Montant>& montant, const std::optional<double>& pourcentage,
                        const std::vector<TypeFrais>& limitesAuxTypes, const GrilleTarifaire& grille) {
    if (!pourcentage)
        return montant.value_or(Montant{});
    return effectiveOnBase(montant, pourcentage, eligibleBase(grille, typeMask(limitesAuxTypes)));
}

void addShares(const std::optional<Montant>& montant, const std::optional<double>& pourcentage,
               const std::vector<TypeFrais>& limitesAuxTypes, const GrilleTarifaire& grille,
               std::vector<qint64>& parts) {
    const unsigned masque = typeMask(limitesAuxTypes);
    const __int128 base = eligibleBase(grille, masque);
    if (base <= 0)
        return;
    // Ineligible lines keep a slot with weight 0, so shares and `parts` line up by index. A fixed
    // 100 over three eligible lines of equal amount gives 34, 33, 33.
    std::vector<std::int64_t> poids(grille.lignes.size(), 0);
    for (std::size_t i = 0; i < grille.lignes.size(); ++i)
        if (isEligible(grille.lignes[i], masque))
            poids[i] = grille.lignes[i].montant.francs();
    const std::vector<std::int64_t> partages =
        shares::byLargestRemainder(effectiveOnBase(montant, pourcentage, base).francs(), poids);
    // `parts` needs a slot for each line. The sum is made in 128 bits and then saturated, so
    // piling up aids cannot wrap around.
    for (std::size_t i = 0; i < partages.size(); ++i)
        parts[i] = Montant::saturated(__int128(parts[i]) + partages[i]);
}

} // namespace korvane::aid
