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
    const QDateTime horodatage = QDateTime::fromString(texte, Qt::ISODateWithMs);
    if (horodatage.isValid())
        return horodatage.date();
    return QDate::fromString(texte, Qt::ISODate);
}

} // namespace

QHash<QString, QString> nomsParId(const std::vector<Employe>& employes) {
    QHash<QString, QString> noms;
    noms.reserve(qsizetype(employes.size()));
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
    const QDate premier = QDate::fromString(moisPaie + QStringLiteral("-01"), Qt::ISODate);
    return premier.isValid() ? DateUtils::moisAnnee(premier) : moisPaie;
}

QString ligneVersement(const FichePaie& fiche) {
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

TextesFiche textesFiche(const FichePaie& fiche, const QHash<QString, QString>& noms) {
    TextesFiche t;
    t.numero = fiche.numero;
    t.statut = fiche.statutLibelle();
    t.couleurStatut = couleurStatut(fiche.statut);
    t.nom = noms.value(fiche.employeId);
    t.mois = QStringLiteral("Paie de ") + moisDeFiche(fiche.moisPaie);
    t.versement = ligneVersement(fiche);
    if (fiche.estAnnulee() && fiche.motifAnnulation && !fiche.motifAnnulation->isEmpty())
        t.motif = QStringLiteral("Motif : ") + *fiche.motifAnnulation;
    t.brut = CurrencyFormatter::format(fiche.brutFcfa);
    const Montant retenues = Montant(fiche.cnssSalarieFcfa) + Montant(fiche.itsFcfa) +
                             Montant(fiche.avancesFcfa) + Montant(fiche.autresRetenuesFcfa);
    t.retenues = CurrencyFormatter::format(retenues);
    t.net = CurrencyFormatter::format(fiche.netFcfa);
    t.actions = fiche.estPreparee();
    return t;
}

QString resumeFiches(const std::vector<FichePaie>& fiches) {
    qint64 nombre = 0;
    Montant total;
    for (const FichePaie& f : fiches) {
        if (f.estAnnulee())
            continue;
        ++nombre;
        total = total + Montant(f.netFcfa);
    }
    return QString::number(nombre) + QStringLiteral(" fiche(s) · total net ") + CurrencyFormatter::format(total);
}

} // namespace korvane
