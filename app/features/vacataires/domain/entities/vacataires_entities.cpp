/*
 * Derives lists and totals from a monthly statement and formats hours for display. Every sum goes
 * through the same test as the printed list, so the totals match the lines on paper. Nothing is
 * cached: each call walks the lines again and returns copies.
 */
#include "features/vacataires/domain/entities/vacataires_entities.h"

#include <QLocale>

#include <cmath>

namespace korvane::vacataires {

namespace {

// A line with hours but neither gross nor deductions is not printed, and its hours are not counted
// either. Changing this test changes the document and all the totals together.
bool estImprimee(const LigneEtatVacation& l) {
    return l.brut > 0 || l.cumulAutresRetenues > 0;
}

} // namespace

std::vector<LigneEtatVacation> EtatVacation::lignesImprimees() const {
    std::vector<LigneEtatVacation> out;
    for (const auto& l : lignes) {
        if (estImprimee(l))
            out.push_back(l);
    }
    return out;
}

std::vector<LigneEtatVacation> EtatVacation::lignesAPayer() const {
    std::vector<LigneEtatVacation> out;
    for (const auto& l : lignes) {
        // A line whose deductions use up the whole gross has a net of 0 and is never offered for
        // payment.
        if (!l.paiement && l.net > 0)
            out.push_back(l);
    }
    return out;
}

std::vector<LigneEtatVacation> EtatVacation::lignesPayees() const {
    std::vector<LigneEtatVacation> out;
    for (const auto& l : lignes) {
        if (l.paiement)
            out.push_back(l);
    }
    return out;
}

int EtatVacation::nbSaisies() const {
    int n = 0;
    for (const auto& l : lignes)
        n += l.saisie ? 1 : 0;
    return n;
}

double EtatVacation::totalHeures() const {
    double s = 0.0;
    for (const auto& l : lignes) {
        if (estImprimee(l))
            s += l.cumulHeures;
    }
    return s;
}

qint64 EtatVacation::total(const std::function<qint64(const LigneEtatVacation&)>& selector) const {
    qint64 s = 0;
    for (const auto& l : lignes) {
        if (estImprimee(l))
            s += selector(l);
    }
    return s;
}

qint64 EtatVacation::montantColonne(int i) const {
    // Tested before the cast, because -1 turned into size_t would index far outside the array.
    if (i < 0 || i > 2)
        return 0;
    return total([i](const LigneEtatVacation& l) { return l.montants[static_cast<size_t>(i)]; });
}

double EtatVacation::heuresColonne(int i) const {
    double s = 0.0;
    if (i < 0 || i > 2)
        return s;
    for (const auto& l : lignes) {
        if (estImprimee(l))
            s += l.heures[static_cast<size_t>(i)];
    }
    return s;
}

EnTeteEtablissement EtatVacation::enTete() const {
    EnTeteEtablissement enTete;
    enTete.nom = nom;
    enTete.sousTitre = sousTitre;
    enTete.adresse = adresse;
    enTete.telephone = telephone;
    enTete.email = email;
    enTete.siteWeb = siteWeb;
    return enTete;
}

QString nombreDecimalFr(double valeur) {
    // The bound keeps the conversion to a 64-bit integer in range, and isfinite sends NaN and
    // infinities to the other branch. 2.0 gives "2", 1.5 gives "1,5".
    if (std::isfinite(valeur) && valeur == std::trunc(valeur) && std::fabs(valeur) < 1e15)
        return QString::number(static_cast<qint64>(valeur));
    return QString::number(valeur, 'f', QLocale::FloatingPointShortest).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString formatHeures(double heures) {
    return nombreDecimalFr(heures) + QStringLiteral(" h");
}

} // namespace korvane::vacataires
