#pragma once

#include "core/pdf/en_tete_etablissement.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace korvane {

// The staff member's active employment contract.
struct ContratEmploi {
    QString type = QStringLiteral("cdi");
    qint64 salaireBaseFcfa = 0;
    // Allowance label → monthly amount, in the answer's order.
    std::vector<std::pair<QString, qint64>> indemnitesFixes{};
    std::optional<QString> dateDebut{};

    // "CDI", "CDD", ...; an unknown code as itself.
    QString typeLibelle() const { return libelleType(type); }
    static QString libelleType(const QString& code);
    // The contract type codes, in the order forms offer them.
    static const QStringList& types();
    // The fixed-allowance labels, in the order the forms and the payslip show them.
    static const QStringList& libellesIndemnites();
    // The labels of a month's additional gains.
    static const QStringList& libellesGains();

    bool operator==(const ContratEmploi&) const = default;
};

struct Employe {
    QString id{};
    QString matricule{};
    QString nom{};
    QString prenoms{};
    QString fonction{};
    std::optional<QString> sexe{};
    std::optional<QString> cnss{};
    std::optional<QString> telephone{};
    std::optional<QString> adresse{};
    std::optional<QString> rib{};
    std::optional<QString> categorie{};
    std::optional<QString> service{};
    std::optional<QString> situationMatrimoniale{};
    qint64 nombreEnfants = 0;
    double tauxAbattementFamille = 0;
    bool declareCnss = true;
    std::optional<QString> dateEmbauche{};
    std::optional<QString> etablissementId{};
    std::optional<ContratEmploi> contratActif{};

    // "Awa Diallo"
    QString nomComplet() const;
    // "DIALLO AWA"
    QString nomBulletin() const;

    bool operator==(const Employe&) const = default;
};

struct LignePaie {
    QString libelle{};
    qint64 montantFcfa = 0;

    bool operator==(const LignePaie&) const = default;
};

// One monthly payslip, every figure computed by the web service.
struct FichePaie {
    QString id{};
    QString numero{};
    QString employeId{};
    QString moisPaie{};
    qint64 brutFcfa = 0;
    qint64 netFcfa = 0;
    QString statut = QStringLiteral("prepare");
    qint64 salaireBaseFcfa = 0;
    double joursTravailles = 30;
    qint64 avantagesNatureFcfa = 0;
    qint64 cnssSalarieFcfa = 0;
    qint64 rbgFcfa = 0;
    qint64 abattement1Fcfa = 0;
    qint64 abattement2Fcfa = 0;
    qint64 rbgiFcfa = 0;
    qint64 abattement3Fcfa = 0;
    qint64 rniFcfa = 0;
    qint64 itsFcfa = 0;
    qint64 avancesFcfa = 0;
    qint64 autresRetenuesFcfa = 0;
    std::optional<QString> modeVersement{};
    std::optional<QString> referenceVersement{};
    std::optional<QString> dateVersement{};
    std::optional<QString> motifAnnulation{};
    std::optional<QString> etablissementId{};
    std::vector<LignePaie> lignes{};
    std::optional<Employe> employe{};

    bool estPreparee() const { return statut == QLatin1String("prepare"); }
    bool estPayee() const { return statut == QLatin1String("payee"); }
    bool estAnnulee() const { return statut == QLatin1String("annulee"); }
    // "À verser", "Versée", "Annulée"; another code as itself.
    QString statutLibelle() const;
    // The sum of the positive amounts of the lines labelled exactly `libelle`.
    qint64 rubrique(const QString& libelle) const;

    bool operator==(const FichePaie&) const = default;
};

// The establishment data at the head of payroll documents.
struct EtablissementPaie {
    QString nom{};
    std::optional<QString> adresse{};
    std::optional<QString> telephone{};
    std::optional<QString> numeroEmployeur{};
    std::optional<QString> sousTitre{};
    std::optional<QString> email{};
    std::optional<QString> siteWeb{};

    // The printed header, without code; the employer number is printed by the payslip itself.
    EnTeteEtablissement enTete() const;

    bool operator==(const EtablissementPaie&) const = default;
};

// A number map of the ledger, in the answer's order.
using MontantsParCle = std::vector<std::pair<QString, qint64>>;

// The value under `cle`, or 0.
qint64 montantDe(const MontantsParCle& montants, const QString& cle);

// One staff member's row of the payroll ledger.
struct LigneLivre {
    QString nomComplet{};
    double joursTravailles = 30;
    MontantsParCle valeurs{};

    // The value of a column, 0 when absent or not a number.
    qint64 operator[](const QString& cle) const { return montantDe(valeurs, cle); }

    // The seventeen column keys, in the ledger's order.
    static const QStringList& colonnes();
    // The recap keys, in order.
    static const QStringList& clesRecapitulatif();

    bool operator==(const LigneLivre&) const = default;
};

struct LivrePaie {
    EtablissementPaie etablissement{};
    QString moisPaie{};
    QString groupe = QStringLiteral("declares");
    std::vector<LigneLivre> lignes{};
    MontantsParCle totaux{};
    MontantsParCle recapitulatif{};

    bool operator==(const LivrePaie&) const = default;
};

// An establishment a user without one chooses for the month's payslips.
struct EtablissementLeger {
    QString id{};
    QString nom{};

    bool operator==(const EtablissementLeger&) const = default;
};

// What the month's batch did.
struct PayslipBatch {
    qint64 generees = 0;
    qint64 dejaFaites = 0;
    QStringList sansContrat{};

    bool operator==(const PayslipBatch&) const = default;
};

} // namespace korvane
