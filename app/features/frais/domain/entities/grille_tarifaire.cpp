#include "features/frais/domain/entities/grille_tarifaire.h"

namespace korvane {

qint64 GrilleTarifaire::montantTotalObligatoire() const {
    qint64 total = 0;
    for (const LigneTarifaire& ligne : lignes) {
        if (ligne.obligatoire)
            total += ligne.montant;
    }
    return total;
}

} // namespace korvane
