/*
 * Turns a student's grades into a weighted average, a mention and remarks. Bulletin sums its lines
 * through CumulMoyenne, which divides unrounded; only the result is brought to integer hundredths,
 * so threshold tests never compare raw doubles.
 */
#include "features/bulletins/domain/entities/bulletin.h"

#include "core/utils/decimal_formatter.h"

#include <cmath>

namespace korvane {

namespace {

// Hundredths as printed; a value that cannot be printed counts as 0.
qint64 centiemes(double value) {
    return DecimalFormatter::hundredths(value).value_or(0);
}

} // namespace

Mention Mention::pourMoyenne(double moyenne) {
    const qint64 c = centiemes(moyenne);
    // Relies on best-first order: the first threshold reached wins, so 14.50 (1450) fails 1800 and
    // 1600, then stops at bien.
    for (const Mention m : values()) {
        if (c >= std::llround(m.seuil() * 100))
            return m;
    }
    // Reached only by a negative average, as the last threshold is 0.
    return insuffisant;
}

void CumulMoyenne::ajouter(double valeur, bool absent, qint64 coefficient) {
    if (absent)
        return;
    // 12 with coefficient 3 and 8 with coefficient 1 give 44 points over 4, an average of 11.
    points_ += valeur * static_cast<double>(coefficient);
    coefficients_ += coefficient;
}

double CumulMoyenne::moyenne() const {
    return coefficients_ > 0 ? points_ / static_cast<double>(coefficients_) : 0.0;
}

qint64 CumulMoyenne::moyenneCentiemes() const {
    return centiemes(moyenne());
}

QString LigneBulletin::appreciationAuto() const {
    // Must precede any read of the grade, which may be missing.
    if (!note)
        return QStringLiteral("—");
    if (note->absent)
        return QStringLiteral("Absent");
    const qint64 c = centiemes(note->valeur);
    if (c >= 1600)
        return QStringLiteral("Excellent travail");
    if (c >= 1400)
        return QStringLiteral("Très bons résultats");
    if (c >= 1200)
        return QStringLiteral("Bons résultats");
    if (c >= 1000)
        return QStringLiteral("Résultats satisfaisants");
    if (c >= 800)
        return QStringLiteral("Doit fournir plus d'efforts");
    return QStringLiteral("Résultats insuffisants");
}

CumulMoyenne Bulletin::cumul() const {
    CumulMoyenne cumul;
    for (const LigneBulletin& ligne : lignes) {
        // A subject without a grade adds no coefficient either, so it does not lower the average.
        if (ligne.note)
            cumul.ajouter(*ligne.note, ligne.coefficient);
    }
    return cumul;
}

Mention Bulletin::mention() const {
    return Mention::pourMoyenne(moyenneGenerale());
}

QString RangEleve::rangAffichage() const {
    return QString::number(rang) + QLatin1Char('/') + QString::number(total);
}

} // namespace korvane
