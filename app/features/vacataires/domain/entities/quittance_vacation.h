/*
 * Describes a payment receipt as plain values, ready to be displayed or printed. Site lines and
 * deductions share one line type but sit in separate lists, and the letterhead fields can be
 * gathered into one object through enTete. A receipt can come from the web service or be derived
 * from a statement line.
 */
#pragma once

#include "features/vacataires/domain/entities/vacataires_entities.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace korvane::vacataires {

struct LigneQuittance {
    QString libelle{};
    double heures = 0;
    // Empty on deductions, and on a site line whose amount no longer equals hours × rate, so the
    // receipt never shows a rate that contradicts its amount.
    std::optional<qint64> taux{};
    qint64 montant = 0;

    bool operator==(const LigneQuittance&) const = default;
};

struct QuittanceVacation {
    QString numeroQuittance{};
    // Starts as paid, so a receipt is cancelled only when "annule" has been set explicitly;
    // estAnnulee compares that exact text.
    QString statut = QStringLiteral("paye");
    std::optional<QString> motifAnnulation{};
    QString nom{};
    std::optional<QString> adresse{};
    std::optional<QString> telephone{};
    std::optional<QString> sousTitre{};
    std::optional<QString> email{};
    std::optional<QString> siteWeb{};
    QString beneficiaire{};
    std::optional<QString> discipline{};
    std::optional<QString> reference{};
    QString periode{};
    std::vector<LigneQuittance> lignes{};
    std::vector<LigneQuittance> retenues{};
    double heures = 0;
    qint64 brut = 0;
    qint64 net = 0;
    std::optional<QString> mode{};
    std::optional<QString> referenceTransaction{};
    std::optional<QDateTime> datePaiement{};

    bool estAnnulee() const { return statut == QLatin1String("annule"); }
    EnTeteEtablissement enTete() const;

    // The receipt of a paid statement line, built without another request; never fails.
    static QuittanceVacation depuisLigne(const EtatVacation& etat, const LigneEtatVacation& ligne);

    bool operator==(const QuittanceVacation&) const = default;
};

// "MOIS DE MARS 2026" for the month "2026-03"; the current month when it does not read.
QString periodeDuMois(const QString& moisPaie);

} // namespace korvane::vacataires
