/*
 * Derives a payment filter from an existing one, which stays untouched, by overwriting only the
 * criteria a change names.
 */
#include "features/frais/domain/entities/filtre_paiements.h"

namespace korvane {

FiltrePaiements FiltrePaiements::copyWith(const Changes& changes) const {
    FiltrePaiements copie = *this;
    // The clearing flag is tested first, so it wins over a value given in the same change.
    if (changes.effacerMode)
        copie.mode.reset();
    else if (changes.mode)
        copie.mode = changes.mode;
    if (changes.effacerStatut)
        copie.statut.reset();
    else if (changes.statut)
        copie.statut = changes.statut;
    if (changes.dateDebut)
        copie.dateDebut = changes.dateDebut;
    if (changes.dateFin)
        copie.dateFin = changes.dateFin;
    return copie;
}

const FiltrePaiements& FiltrePaiements::parDefaut() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const FiltrePaiements filtre;
    return filtre;
}

} // namespace korvane
