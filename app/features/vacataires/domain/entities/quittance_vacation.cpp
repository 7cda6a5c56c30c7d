/*
 * Builds a receipt from a monthly statement and one of its lines, using only data already in
 * memory. The site lines come first, then the deductions, then the letterhead, the totals and the
 * payment details. Totals are copied from the statement line and not recomputed, so the receipt
 * agrees with the statement it comes from.
 */
#include "features/vacataires/domain/entities/quittance_vacation.h"

#include "framework/json/precise_date_time.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace korvane::vacataires {

namespace {

// The rate shown on a site line: only when the amount is still hours × rate.
std::optional<qint64> tauxAffiche(double heures, qint64 montant, qint64 taux) {
    // Written as a negation so that NaN is refused along with zero and negative hours, before the
    // division.
    if (!(heures > 0))
        return std::nullopt;
    // 12500 over 2.5 h gives 5000, which matches a rate of 5000 and is shown; an amount changed to
    // 12000 gives 4800, so no rate appears. Rounding absorbs an amount that was itself rounded:
    // 1.5 h at 3333 stored as 5000 gives 3333.33, hence 3333.
    const double quotient = std::round(static_cast<double>(montant) / heures);
    // Outside the 64-bit range the conversion would be undefined: such a quotient shows no rate.
    if (!std::isfinite(quotient) || quotient < -9223372036854775808.0 || quotient >= 9223372036854775808.0)
        return std::nullopt;
    if (static_cast<qint64>(quotient) != taux)
        return std::nullopt;
    return taux;
}

} // namespace

QString periodeDuMois(const QString& moisPaie) {
    static const QRegularExpression kMois(QStringLiteral("^\\d{4}-\\d{2}$"));
    QDate mois;
    // The pattern checks only the shape, and the date parser checks the month: "2026-3" fails the
    // first, "2026-13" the second, and both end on the current month.
    if (kMois.match(moisPaie).hasMatch())
        mois = QDate::fromString(moisPaie + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    if (!mois.isValid())
        mois = QDate::currentDate();
    // A fixed French locale keeps the month name independent of the machine's settings.
    const QLocale fr(QLocale::French, QLocale::France);
    return QStringLiteral("MOIS DE ") + fr.toString(mois, QStringLiteral("MMMM yyyy")).toUpper();
}

EnTeteEtablissement QuittanceVacation::enTete() const {
    EnTeteEtablissement enTete;
    enTete.nom = nom;
    enTete.sousTitre = sousTitre;
    enTete.adresse = adresse;
    enTete.telephone = telephone;
    enTete.email = email;
    enTete.siteWeb = siteWeb;
    return enTete;
}

QuittanceVacation QuittanceVacation::depuisLigne(const EtatVacation& etat, const LigneEtatVacation& ligne) {
    QuittanceVacation q;
    q.periode = periodeDuMois(etat.moisPaie);

    for (size_t i = 0; i < 3; ++i) {
        const double h = ligne.heures[i];
        const qint64 m = ligne.montants[i];
        // A site is skipped only when it has neither hours nor an amount. An amount of 5000 with 0
        // hours stays as a line, without a rate.
        if (!(h > 0) && m <= 0)
            continue;
        q.lignes.push_back({etat.colonnes[i], h, tauxAffiche(h, m, ligne.taux[i]), m});
    }

    // Deductions reuse the line type with 0 hours and no rate. Only positive ones are added, so a
    // receipt without deductions has an empty list.
    if (ligne.isb > 0)
        q.retenues.push_back(
            {QStringLiteral("ISB (") + nombreDecimalFr(ligne.tauxIsbPourcent) + QStringLiteral(" %)"), 0, std::nullopt, ligne.isb});
    if (ligne.avances > 0)
        q.retenues.push_back({QStringLiteral("Avances"), 0, std::nullopt, ligne.avances});
    if (ligne.autresRetenues > 0) {
        const QString libelle = ligne.autresRetenuesLibelle.value_or(QString());
        q.retenues.push_back({libelle.isEmpty() ? QStringLiteral("Autre retenue") : libelle, 0, std::nullopt,
                              ligne.autresRetenues});
    }

    q.nom = etat.nom;
    q.adresse = etat.adresse;
    q.telephone = etat.telephone;
    q.sousTitre = etat.sousTitre;
    q.email = etat.email;
    q.siteWeb = etat.siteWeb;

    q.beneficiaire = ligne.nomComplet;
    q.discipline = ligne.discipline;
    q.reference = ligne.reference;
    q.heures = ligne.cumulHeures;
    q.brut = ligne.brut;
    q.net = ligne.net;

    if (ligne.paiement) {
        const PaiementVacation& p = *ligne.paiement;
        q.numeroQuittance = p.numeroQuittance;
        // A payment without a status leaves the default "paye" in place.
        if (p.statut)
            q.statut = *p.statut;
        q.mode = p.mode;
        q.referenceTransaction = p.referenceTransaction;
        if (p.datePaiement) {
            // A date that cannot be read leaves datePaiement empty instead of making the whole
            // receipt fail.
            if (const auto lu = json::readIsoDateTime(*p.datePaiement))
                q.datePaiement = lu->when.toLocalTime();
        }
    }
    return q;
}

} // namespace korvane::vacataires
