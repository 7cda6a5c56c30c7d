/*
 * Words a class for display, and settles when a class filter counts as empty and how a changed
 * copy of it is made.
 */
#include "features/classes/domain/entities/classe.h"

namespace korvane {

namespace {
const QString separateur = QStringLiteral(" \u00B7 ");
}

// "Tle A" with a stream labelled "Lettres" gives "Tle A · Lettres · 2025-2026"; without a stream
// the middle part goes, separator included.
QString Classe::libelleAffichage() const {
    QString texte = nom;
    if (filiere)
        texte += separateur + filiere->libelle();
    return texte + separateur + anneeAcademique;
}

bool FiltreClasses::estVide() const {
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
