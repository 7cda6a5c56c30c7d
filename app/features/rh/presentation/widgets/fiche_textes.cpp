/*
 * Turns payslips into the strings and colours a card shows, plus one summary line for a list. A
 * single card and a whole list go through the same builder, textesAvecMois; the list version first
 * prepares a table of names and keeps the month titles it has already written. Nothing is stored
 * between calls, so each result depends on its arguments alone. A cancelled payslip still gets a
 * card but stays out of the summary.
 */
#include "features/rh/presentation/widgets/fiche_textes.h"

#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_utils.h"
#include "core/utils/mode_versement.h"
#include "core/utils/montant.h"

#include <QDateTime>

namespace korvane {

namespace {

// A payment date as written: its own calendar day, whatever its offset; nothing when unreadable.
QDate jourEcrit(const QString& texte) {
    if (texte.size() == 10)
        return QDate::fromString(texte, Qt::ISODate);
    // date() reads the day in the text's own offset, with no conversion:
    // "2026-03-05T23:30:00-05:00" gives 5 March, although it is already 6 March in UTC.
    const QDateTime horodatage = QDateTime::fromString(texte, Qt::ISODateWithMs);
    if (horodatage.isValid())
        return horodatage.date();
    return QDate::fromString(texte, Qt::ISODate);
}

} // namespace

QHash<QString, QString> nomsParId(const std::vector<Employe>& employes) {
    QHash<QString, QString> noms;
    noms.reserve(qsizetype(employes.size()));
    // trimmed() drops the joining space when either part is empty. If an id appears twice, the
    // later entry replaces the earlier one.
    for (const Employe& e : employes)
        noms.insert(e.id, (e.nom + QLatin1Char(' ') + e.prenoms).trimmed().toUpper());
    return noms;
}

QColor couleurStatut(const QString& statut) {
    if (statut == QLatin1String("payee"))
        return palette::green;
    if (statut == QLatin1String("annulee"))
        return palette::red;
    return palette::amber;
}

QString moisDeFiche(const QString& moisPaie) {
    // A month such as "2026-03" becomes "2026-03-01", since a QDate needs a day; an invalid date
    // marks text that is no month.
    const QDate premier = QDate::fromString(moisPaie + QStringLiteral("-01"), Qt::ISODate);
    return premier.isValid() ? DateUtils::moisAnnee(premier) : moisPaie;
}

QString ligneVersement(const FichePaie& fiche) {
    // The mode is dereferenced just below, so a payslip without one must leave here. Date and
    // reference are each optional and simply drop out of the line.
    if (!fiche.estPayee() || !fiche.modeVersement)
        return {};
    QString ligne = QStringLiteral("Versée ") + ModeVersement::libelleDe(*fiche.modeVersement);
    if (fiche.dateVersement) {
        const QDate jour = jourEcrit(*fiche.dateVersement);
        if (jour.isValid())
            ligne += QStringLiteral(" le ") + jour.toString(QStringLiteral("dd/MM/yyyy"));
    }
    if (fiche.referenceVersement && !fiche.referenceVersement->isEmpty())
        ligne += QStringLiteral(" · réf. ") + *fiche.referenceVersement;
    return ligne;
}

namespace {

TextesFiche textesAvecMois(const FichePaie& fiche, const QHash<QString, QString>& noms, QString mois) {
    TextesFiche t;
    t.mois = std::move(mois);
    t.numero = fiche.numero;
    t.statut = fiche.statutLibelle();
    t.couleurStatut = couleurStatut(fiche.statut);
    // An id missing from the table yields an empty string.
    t.nom = noms.value(fiche.employeId);
    t.versement = ligneVersement(fiche);
    if (fiche.estAnnulee() && fiche.motifAnnulation && !fiche.motifAnnulation->isEmpty())
        t.motif = QStringLiteral("Motif : ") + *fiche.motifAnnulation;
    t.brut = CurrencyFormatter::format(fiche.brutFcfa);
    // The deductions are summed here from four fields, while gross and net are shown as the
    // payslip carries them; the net is not recomputed from the other two.
    const Montant retenues = Montant(fiche.cnssSalarieFcfa) + Montant(fiche.itsFcfa) +
                             Montant(fiche.avancesFcfa) + Montant(fiche.autresRetenuesFcfa);
    t.retenues = CurrencyFormatter::format(retenues);
    t.net = CurrencyFormatter::format(fiche.netFcfa);
    t.actions = fiche.estPreparee();
    return t;
}

QString paieDe(const QString& moisPaie) {
    return QStringLiteral("Paie de ") + moisDeFiche(moisPaie);
}

} // namespace

TextesFiche textesFiche(const FichePaie& fiche, const QHash<QString, QString>& noms) {
    return textesAvecMois(fiche, noms, paieDe(fiche.moisPaie));
}

std::vector<TextesFiche> textesFiches(const std::vector<FichePaie>& fiches, const std::vector<Employe>& employes) {
    const QHash<QString, QString> noms = nomsParId(employes);
    QHash<QString, QString> mois;
    std::vector<TextesFiche> textes;
    textes.reserve(fiches.size());
    for (const FichePaie& f : fiches) {
        // The raw month text is the key, so thirty payslips of "2026-03" format the title once.
        // The iterator is used before the next insertion, which could invalidate it.
        auto it = mois.constFind(f.moisPaie);
        if (it == mois.constEnd())
            it = mois.insert(f.moisPaie, paieDe(f.moisPaie));
        textes.push_back(textesAvecMois(f, noms, *it));
    }
    return textes;
}

QString resumeFiches(const std::vector<FichePaie>& fiches) {
    qint64 nombre = 0;
    Montant total;
    for (const FichePaie& f : fiches) {
        // Skipping before both the count and the sum keeps them about the same payslips; an empty
        // list gives a count of 0.
        if (f.estAnnulee())
            continue;
        ++nombre;
        total = total + Montant(f.netFcfa);
    }
    return QString::number(nombre) + QStringLiteral(" fiche(s) · total net ") + CurrencyFormatter::format(total);
}

} // namespace korvane
