/*
 * Copies a subject with a new id, code or label; a change left out keeps the current value.
 */
#include "features/bulletins/domain/entities/matiere.h"

namespace korvane {

Matiere Matiere::copyWith(const Changes& changes) const {
    Matiere copie = *this;
    if (changes.id)
        copie.id = *changes.id;
    if (changes.code)
        copie.code = *changes.code;
    if (changes.libelle)
        copie.libelle = *changes.libelle;
    return copie;
}

} // namespace korvane
