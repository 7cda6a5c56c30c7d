#pragma once

#include "features/rh/domain/entities/rh_entities.h"

#include <QColor>
#include <QHash>
#include <QString>

#include <vector>

namespace korvane {

// What a payslip card writes, built without widgets so that a month of payslips costs little.
struct TextesFiche {
    QString numero{};
    QString statut{};
    QColor couleurStatut{};
    QString nom{};            // empty while no staff member matches
    QString mois{};           // "Paie de mars 2026"
    QString versement{};      // empty unless paid with a mode
    QString motif{};          // empty unless cancelled with a reason
    QString brut{};
    QString retenues{};
    QString net{};
    bool actions = false;     // "Annuler" and "Verser" besides "PDF"
};

// Staff id → "DIALLO AWA".
QHash<QString, QString> nomsParId(const std::vector<Employe>& employes);
TextesFiche textesFiche(const FichePaie& fiche, const QHash<QString, QString>& noms);
// The cards of a month's list, names matched by id; each month is written once.
std::vector<TextesFiche> textesFiches(const std::vector<FichePaie>& fiches, const std::vector<Employe>& employes);
// "2 fiche(s) · total net 196 000 FCFA": cancelled payslips count for nothing.
QString resumeFiches(const std::vector<FichePaie>& fiches);
// The card's line under the name: "Versée Espèces le 05/03/2026 · réf. CH-1".
QString ligneVersement(const FichePaie& fiche);
// "mars 2026"; the text itself when it is no month.
QString moisDeFiche(const QString& moisPaie);
// The payslip status colours: paid green, cancelled red, anything else amber.
QColor couleurStatut(const QString& statut);

} // namespace korvane
