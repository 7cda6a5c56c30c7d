/*
 * Defines the values exchanged between the web service, the payment logic and the pages:
 * contracts, sessions, payments and the monthly statement with its lines. A statement owns its
 * lines, and a line owns its payment when there is one, so copying a statement gives an
 * independent snapshot. Hours are floating-point and amounts whole numbers. The three work sites
 * are fixed-size arrays whose index means the same column everywhere.
 */
#pragma once

#include "core/pdf/en_tete_etablissement.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace korvane::vacataires {

// Three values, one per work site, in the statement's column order.
using TroisReels = std::array<double, 3>;
using TroisEntiers = std::array<qint64, 3>;

struct ContratVacation {
    QString id{};
    QString reference{};
    QString enseignantId{};
    QString statut = QStringLiteral("actif");
    std::optional<QString> etablissementId{};
    std::optional<QString> anneeAcademique{};
    qint64 tauxHoraireFcfa = 0;
    std::optional<QString> dateDebut{};
    std::optional<QString> dateFin{};
    // Empty means that no figure was given, which is different from 0; the contract payload keeps
    // the same distinction.
    std::optional<qint64> heuresHebdoPrevu{};
    std::optional<qint64> heuresMaxContrat{};
    std::optional<QString> observations{};
    std::optional<QString> enseignantNom{};
    double heuresAPayer = 0;
    qint64 montantAPayerFcfa = 0;
    double heuresPayees = 0;
    qint64 montantVerseFcfa = 0;
    std::optional<QString> discipline{};
    double tauxIsbPourcent = 0;

    bool operator==(const ContratVacation&) const = default;
};

struct SeanceVacation {
    QString id{};
    QString contratId{};
    double heures = 0;
    QString type{};
    QString statut = QStringLiteral("saisie");
    std::optional<QString> date{};
    std::optional<QString> description{};
    std::optional<QString> paiementId{};

    bool estPayee() const { return statut == QLatin1String("payee"); }

    bool operator==(const SeanceVacation&) const = default;
};

struct EnseignantLeger {
    QString id{};
    QString nom{};
    QString prenoms{};

    // The trim removes the joining space when one of the two parts is empty, so a record with only
    // a nom shows no leading blank.
    QString nomComplet() const { return (prenoms + QLatin1Char(' ') + nom).trimmed(); }

    bool operator==(const EnseignantLeger&) const = default;
};

struct EtablissementLeger {
    QString id{};
    QString nom{};

    bool operator==(const EtablissementLeger&) const = default;
};

// Dates stay as the text received, so an unreadable one does not prevent the payment from being
// loaded; QuittanceVacation::depuisLigne parses datePaiement when it needs it.
struct PaiementVacation {
    QString id{};
    QString numeroQuittance{};
    QString contratId{};
    QString enseignantId{};
    double totalHeures = 0;
    qint64 montantBrut = 0;
    qint64 montantNet = 0;
    std::optional<QString> periodeDebut{};
    std::optional<QString> periodeFin{};
    qint64 tauxHoraireFcfa = 0;
    qint64 retenuesFcfa = 0;
    std::optional<QString> retenuesLibelle{};
    std::optional<QString> mode{};
    std::optional<QString> statut{};
    std::optional<QString> datePaiement{};
    std::optional<QString> referenceTransaction{};
    std::optional<QString> motifAnnulation{};

    bool operator==(const PaiementVacation&) const = default;
};

// Records when, by whom and why a statement was closed or reopened. Each part may be missing, so
// the presence of the event itself is what counts, not its contents.
struct EvenementEtat {
    std::optional<QDateTime> le{};
    std::optional<QString> par{};
    std::optional<QString> motif{};

    bool operator==(const EvenementEtat&) const = default;
};

// One contract's row in the monthly statement. Gross, cumulated hours, deductions and net are
// stored values: changing heures or montants does not update them.
struct LigneEtatVacation {
    QString contratId{};
    std::optional<QString> ligneId{};
    std::optional<QString> reference{};
    QString nomComplet{};
    std::optional<QString> discipline{};
    qint64 tauxContratFcfa = 0;
    // Element i of heures, taux and montants describes the same site, whose heading is
    // EtatVacation::colonnes[i]. Reordering one array alone would pair hours with another site's
    // rate.
    TroisReels heures{};
    TroisEntiers taux{};
    TroisEntiers montants{};
    double cumulHeures = 0;
    qint64 brut = 0;
    double tauxIsbPourcent = 0;
    qint64 isb = 0;
    qint64 avances = 0;
    qint64 autresRetenues = 0;
    std::optional<QString> autresRetenuesLibelle{};
    qint64 cumulAutresRetenues = 0;
    qint64 net = 0;
    double heuresSeances = 0;
    // Counted by nbSaisies, on which the page relies to allow the month to be closed.
    bool saisie = false;
    // Its presence alone marks the line as paid; the payment's own statut is not consulted by
    // lignesPayees or lignesAPayer.
    std::optional<PaiementVacation> paiement{};

    bool operator==(const LigneEtatVacation&) const = default;
};

struct EtatVacation {
    QString etablissementId{};
    QString nom{};
    std::optional<QString> adresse{};
    std::optional<QString> telephone{};
    std::optional<QString> sousTitre{};
    std::optional<QString> email{};
    std::optional<QString> siteWeb{};
    // Expected as "yyyy-MM", for example "2026-03"; users append "-01" to get a date and fall back
    // on today's when that fails.
    QString moisPaie{};
    std::array<QString, 3> colonnes{};
    std::vector<LigneEtatVacation> lignes{};
    // A value here means the month is closed. The page then stops offering closure and the column
    // names, and starts offering payment.
    std::optional<EvenementEtat> cloture{};
    std::optional<EvenementEtat> derniereReouverture{};

    // The lines the statement document prints and every total sums: a gross or a deduction.
    std::vector<LigneEtatVacation> lignesImprimees() const;
    // Lines without a payment and with a net above 0. The test ignores cloture, so the caller
    // decides whether paying is allowed yet.
    std::vector<LigneEtatVacation> lignesAPayer() const;
    std::vector<LigneEtatVacation> lignesPayees() const;
    // Counts every line marked as entered, printed or not, so it can differ from the size of
    // lignesImprimees.
    int nbSaisies() const;
    double totalHeures() const;
    // Calls the selector once for each printed line and adds the results. The selector must hold a
    // function: an empty one throws std::bad_function_call at the first printed line.
    qint64 total(const std::function<qint64(const LigneEtatVacation&)>& selector) const;
    // Valid columns are 0 to 2; any other index gives 0, as heuresColonne does.
    qint64 montantColonne(int i) const;
    double heuresColonne(int i) const;
    EnTeteEtablissement enTete() const;

    bool operator==(const EtatVacation&) const = default;
};

// What is sent when a line is entered. The texts are not optional: a blank discipline or
// autresRetenuesLibelle simply adds no key in toJson.
struct SaisieLigneVacation {
    QString contratId{};
    TroisReels heures{};
    TroisEntiers taux{};
    TroisEntiers montants{};
    QString discipline{};
    double tauxIsbPourcent = 0;
    qint64 avancesFcfa = 0;
    qint64 autresRetenuesFcfa = 0;
    QString autresRetenuesLibelle{};

    bool operator==(const SaisieLigneVacation&) const = default;
};

// A whole number without decimals, any other in its shortest form with a decimal comma.
QString nombreDecimalFr(double valeur);

// "2 h", "1,5 h", "0,25 h".
QString formatHeures(double heures);

} // namespace korvane::vacataires
