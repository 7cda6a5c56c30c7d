/*
 * Turns a grade into display text and copies it under another id, the one field that decides
 * equality.
 */
#include "features/bulletins/domain/entities/note.h"

#include "core/utils/decimal_formatter.h"

namespace korvane {

QString Note::valeurAffichage() const {
    if (absent)
        return QStringLiteral("Abs.");
    return DecimalFormatter::twoDecimals(valeur);
}

Note Note::copyWith(const QString& nouvelId) const {
    Note copie = *this;
    copie.id = nouvelId;
    return copie;
}

} // namespace korvane
