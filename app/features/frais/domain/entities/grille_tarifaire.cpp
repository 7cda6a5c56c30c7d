#include "features/frais/domain/entities/grille_tarifaire.h"

#include "features/frais/domain/entities/saturating_amount.h"

namespace korvane {

qint64 GrilleTarifaire::montantTotalObligatoire() const {
    __int128 total = 0;
    for (const LigneTarifaire& ligne : lignes) {
        if (ligne.obligatoire)
            total += ligne.montant;
    }
    return saturate(total);
}

} // namespace korvane
