/*
 * Tells whether a class filter restricts anything and derives changed copies from it, leaving the
 * original untouched.
 */
#include "features/classes/domain/entities/filtre_classes.h"

namespace korvane {

bool FiltreClasses::estVide() const {
    // A search made of spaces counts as none, while `actif` holding false is a set filter: the
    // optional is tested, not its value.
    return (!recherche || recherche->trimmed().isEmpty()) && !niveau && !anneeAcademique && !actif;
}

FiltreClasses FiltreClasses::copyWith(const Changes& changes) const {
    FiltreClasses copie = *this;
    if (changes.recherche)
        copie.recherche = changes.recherche;
    if (changes.niveau)
        copie.niveau = changes.niveau;
    if (changes.anneeAcademique)
        copie.anneeAcademique = changes.anneeAcademique;
    if (changes.actif)
        copie.actif = changes.actif;
    if (changes.effacerNiveau)
        copie.niveau.reset();
    if (changes.effacerAnnee)
        copie.anneeAcademique.reset();
    if (changes.effacerActif)
        copie.actif.reset();
    return copie;
}

} // namespace korvane
