/*
 * Answers whether a search filter narrows anything, and derives changed copies of a filter without
 * touching the one it starts from.
 */
#include "features/eleves/domain/entities/filtre_eleves.h"

namespace korvane {

bool FiltreEleves::estVide() const {
    return (!recherche || recherche->trimmed().isEmpty()) && !classeId && !statut && !sexe;
}

FiltreEleves FiltreEleves::copyWith(const Changes& changes) const {
    FiltreEleves copie = *this;
    if (changes.recherche)
        copie.recherche = changes.recherche;
    if (changes.classeId)
        copie.classeId = changes.classeId;
    if (changes.statut)
        copie.statut = changes.statut;
    if (changes.sexe)
        copie.sexe = changes.sexe;
    // The flags are applied after the given values, so a class id given together with
    // effacerClasse ends as no class.
    if (changes.effacerClasse)
        copie.classeId.reset();
    if (changes.effacerStatut)
        copie.statut.reset();
    if (changes.effacerSexe)
        copie.sexe.reset();
    return copie;
}

} // namespace korvane
