/*
 * Reads a kinship, server codes first; "tuteur_legal", which tutrice also sends, comes back as
 * tuteur.
 */
#include "core/school_register/statut_eleve.h"

namespace korvane {

LienParente LienParente::fromString(const QString& text) {
    if (text == QLatin1String("tuteur_legal"))
        return tuteur;
    if (text == QLatin1String("grand_parent"))
        return grandPere;
    return fromName(text).value_or(autre);
}

} // namespace korvane
