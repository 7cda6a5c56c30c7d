/*
 * Sums the compulsory lines of a fee schedule; optional lines are left out, and a schedule without
 * lines totals 0.
 */
#include "features/frais/domain/entities/grille_tarifaire.h"

namespace korvane {

Montant GrilleTarifaire::montantTotalObligatoire() const {
    MontantSum total;
    for (const LigneTarifaire& ligne : lignes) {
        if (ligne.obligatoire)
            total += ligne.montant;
    }
    return total.value();
}

} // namespace korvane
