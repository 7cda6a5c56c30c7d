/*
 * Supplies the fixed label and key lists of payroll and the small lookups and text forms built on
 * its entities. The lists are function-local statics, made on the first call and returned by
 * reference, so a reference stays valid while the program runs. Lookups have no error path: an
 * unknown code comes back as itself and a missing amount counts as 0.
 */
#include "features/rh/domain/entities/rh_entities.h"

#include <limits>

namespace korvane {

QString ContratEmploi::libelleType(const QString& code) {
    static const std::pair<const char*, const char*> kLibelles[] = {
        {"cdi", "CDI"},
        {"cdd", "CDD"},
        {"stage", "Stage"},
        {"apprentissage", "Apprentissage"},
        {"prestation", "Prestation"},
        {"fonctionnaire", "Fonctionnaire"},
    };
    // The comparison is exact and case-sensitive: "cdd" gives "CDD", while a code outside the
    // table, say "interim", falls through and is returned as "interim".
    for (const auto& [c, libelle] : kLibelles) {
        if (code == QLatin1String(c))
            return QString::fromUtf8(libelle);
    }
    return code;
}

const QStringList& ContratEmploi::types() {
    // These are the codes of the table in libelleType. A code added here alone would be displayed
    // raw.
    static const QStringList kTypes{QStringLiteral("cdi"),        QStringLiteral("cdd"),
                                    QStringLiteral("stage"),      QStringLiteral("apprentissage"),
                                    QStringLiteral("prestation"), QStringLiteral("fonctionnaire")};
    return kTypes;
}

const QStringList& ContratEmploi::libellesIndemnites() {
    // FichePaie::rubrique compares labels exactly, accents included, so a label respelled here no
    // longer matches payslip lines that carry the former spelling.
    static const QStringList kLibelles{QStringLiteral("Ancienneté"),     QStringLiteral("Sursalaire"),
                                       QStringLiteral("Responsabilité"), QStringLiteral("Rendement"),
                                       QStringLiteral("Déplacement"),    QStringLiteral("Logement"),
                                       QStringLiteral("Communication"),  QStringLiteral("Autre indemnité")};
    return kLibelles;
}

const QStringList& ContratEmploi::libellesGains() {
    static const QStringList kLibelles{QStringLiteral("Congés"), QStringLiteral("Heures sup.")};
    return kLibelles;
}

QString Employe::nomComplet() const {
    // Trimming removes the joining space when one part is empty: no first names and "Diallo" give
    // "Diallo".
    return (prenoms + QLatin1Char(' ') + nom).trimmed();
}

QString Employe::nomBulletin() const {
    // Family name first, so that sorting on this text, as RhPage::imprimerMois does, orders
    // payslips by family name.
    return (nom + QLatin1Char(' ') + prenoms).trimmed().toUpper();
}

QString FichePaie::statutLibelle() const {
    if (estPreparee())
        return QStringLiteral("À verser");
    if (estPayee())
        return QStringLiteral("Versée");
    if (estAnnulee())
        return QStringLiteral("Annulée");
    return statut;
}

qint64 FichePaie::rubrique(const QString& libelle) const {
    // Lines of 5000, -2000 and 3000 under the same label give 8000. The addition is the last
    // operand of the condition, so it runs only for a matching, positive line, and the condition
    // is true only on overflow.
    qint64 somme = 0;
    for (const LignePaie& ligne : lignes) {
        // Saturates rather than wrapping on absurd amounts.
        if (ligne.libelle == libelle && ligne.montantFcfa > 0 &&
            __builtin_add_overflow(somme, ligne.montantFcfa, &somme))
            return std::numeric_limits<qint64>::max();
    }
    return somme;
}

EnTeteEtablissement EtablissementPaie::enTete() const {
    EnTeteEtablissement enTete;
    enTete.nom = nom;
    enTete.sousTitre = sousTitre;
    enTete.adresse = adresse;
    enTete.telephone = telephone;
    enTete.email = email;
    enTete.siteWeb = siteWeb;
    return enTete;
}

qint64 montantDe(const MontantsParCle& montants, const QString& cle) {
    // The first match wins if a key appears twice. A result of 0 does not tell a missing key from
    // a stored zero.
    for (const auto& [k, v] : montants) {
        if (k == cle)
            return v;
    }
    return 0;
}

const QStringList& LigneLivre::colonnes() {
    // Keys are looked up literally through operator[], so a misspelled one reads as 0 without any
    // error.
    static const QStringList kColonnes{QStringLiteral("salaireCategoriel"),
                                       QStringLiteral("totalIndemnites"),
                                       QStringLiteral("salaireTotal"),
                                       QStringLiteral("cnss"),
                                       QStringLiteral("avantagesNature"),
                                       QStringLiteral("rbg"),
                                       QStringLiteral("abattement1"),
                                       QStringLiteral("abattement2"),
                                       QStringLiteral("rbgi"),
                                       QStringLiteral("abattement3"),
                                       QStringLiteral("rni"),
                                       QStringLiteral("its"),
                                       QStringLiteral("cnssPlusIts"),
                                       QStringLiteral("avances"),
                                       QStringLiteral("autresRetenues"),
                                       QStringLiteral("totalRetenues"),
                                       QStringLiteral("net")};
    return kColonnes;
}

const QStringList& LigneLivre::clesRecapitulatif() {
    // "its" is also a ledger column; the two do not clash because LivrePaie keeps the recap in a
    // map of its own.
    static const QStringList kCles{QStringLiteral("salairesNets"),  QStringLiteral("cnssOuvriere"),
                                   QStringLiteral("cnssPatronale"), QStringLiteral("its"),
                                   QStringLiteral("vps"),           QStringLiteral("total")};
    return kCles;
}

} // namespace korvane
