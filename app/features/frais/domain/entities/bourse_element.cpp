/*
 * Values a scholarship on a schedule and spreads it over the lines through the shared aid rules,
 * passing the same amount, percentage and limits to both.
 */
#include "features/frais/domain/entities/bourse_element.h"

#include "features/frais/domain/entities/aid_terms.h"

namespace korvane {

Montant BourseElement::montantEffectifSur(const GrilleTarifaire& grille) const {
    return aid::effectiveAmount(montant, pourcentage, limitesAuxTypes, grille);
}

void BourseElement::addSharesOn(const GrilleTarifaire& grille, std::vector<qint64>& parts) const {
    aid::addShares(montant, pourcentage, limitesAuxTypes, grille, parts);
}

} // namespace korvane
