/*
 * Hands a discount's amount, percentage and fee kinds to the shared aid functions, for its total
 * on a schedule or its share per line.
 */
#include "features/frais/domain/entities/remise_element.h"

#include "features/frais/domain/entities/aid_terms.h"

namespace korvane {

Montant RemiseElement::montantEffectifSur(const GrilleTarifaire& grille) const {
    return aid::effectiveAmount(montant, pourcentage, limitesAuxTypes, grille);
}

void RemiseElement::addSharesOn(const GrilleTarifaire& grille, std::vector<qint64>& parts) const {
    aid::addShares(montant, pourcentage, limitesAuxTypes, grille, parts);
}

} // namespace korvane
