/*
 * Builds a period's short code and copies it with a new id or label.
 */
#include "features/bulletins/domain/entities/periode_evaluation.h"

namespace korvane {

QString PeriodeEvaluation::codeAffichage() const {
    // Every type but semestre takes T, so a value added to the enum would too.
    const QChar lettre = type == TypePeriode::semestre ? QLatin1Char('S') : QLatin1Char('T');
    return lettre + QString::number(ordre) + QLatin1Char(' ') + anneeAcademique;
}

PeriodeEvaluation PeriodeEvaluation::copyWith(const Changes& changes) const {
    PeriodeEvaluation copie = *this;
    if (changes.id)
        copie.id = *changes.id;
    if (changes.libelle)
        copie.libelle = *changes.libelle;
    return copie;
}

} // namespace korvane
