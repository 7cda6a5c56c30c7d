#pragma once

// The student account kept by the web service: the records, the data source over "/frais/comptes"
// and "/frais/bourses-remises", its providers, and the user text of its errors.

#include "core/utils/montant.h"
#include "framework/state/family.h"
#include "framework/state/provider.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

class ApiClient;

// Amounts are whole francs CFA. Integers are read as a JSON number cut toward zero, 0 for an
// absent key or null; any other JSON type fails the whole account.

struct EcheanceCompte {
    qint64 numeroTranche = 0;
    QString libelle;
    QDateTime dateEcheance; // strict: a malformed date fails the account
    Montant brut;
    Montant reduction;
    Montant net;
    Montant paye;
    Montant reste;
    QString statut;

    static EcheanceCompte fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const EcheanceCompte&, const EcheanceCompte&) = default;
};

struct PaiementCompte {
    QString id;
    std::optional<QString> numeroRecu;
    std::optional<QDateTime> datePaiement; // none when absent or not a date
    Montant montant;
    QString mode;
    QString statut;

    static PaiementCompte fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const PaiementCompte&, const PaiementCompte&) = default;
};

struct ReductionCompte {
    QString id;
    QString categorie; // "bourse" or "remise"
    QString type;
    std::optional<QString> libelle;
    std::optional<double> pourcentage;
    std::optional<Montant> montant;
    Montant montantCalcule;
    QStringList limitesAuxTypes;
    std::optional<QString> organismeFinanceur;

    static ReductionCompte fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const ReductionCompte&, const ReductionCompte&) = default;
};

struct ProchaineEcheance {
    qint64 numeroTranche = 0;
    Montant reste;
    std::optional<QDateTime> dateEcheance; // none when the text is not a date
    friend bool operator==(const ProchaineEcheance&, const ProchaineEcheance&) = default;
};

struct CompteEleve {
    QString id;
    QString etablissementId;
    QString nomComplet; // first names, a space, the family name upper-cased
    QString matricule;
    std::optional<QString> classeNom;
    std::optional<QString> anneeAcademique;
    QString statut;
    Montant brut;
    Montant reductions;
    Montant net;
    Montant paye;
    Montant reste;
    Montant tropPercu;
    std::vector<EcheanceCompte> echeances;
    std::vector<ReductionCompte> reductionsAccordees;
    std::vector<PaiementCompte> paiements;
    std::optional<QString> message;
    std::optional<ProchaineEcheance> prochaineEcheance;

    // 1 when nothing is due, else paid over net, within 0..1.
    double progression() const;

    // Throws json::JsonShapeError naming the key at fault.
    static CompteEleve fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const CompteEleve&, const CompteEleve&) = default;
};

// What ajouterReduction sends.
struct NouvelleReduction {
    QString anneeAcademique;
    QString categorie;
    QString eleveId;
    QString etablissementId;
    QString libelle;
    QStringList limitesAuxTypes;
    std::optional<Montant> montant;
    std::optional<QString> organismeFinanceur;
    std::optional<double> pourcentage;
    QString type;
};

// Lets the HTTP client's errors and reading errors through to its callers.
class CompteEleveDataSource {
public:
    explicit CompteEleveDataSource(std::shared_ptr<ApiClient> api);

    // GET "/frais/comptes/<id>", the id as one path segment.
    QCoro::Task<CompteEleve> charger(QString eleveId);
    // POST "/frais/bourses-remises" with a fresh "br_" id; the answer is not read.
    QCoro::Task<> ajouterReduction(NouvelleReduction reduction);
    // DELETE "/frais/bourses-remises/<id>".
    QCoro::Task<> supprimerReduction(QString reductionId);

    // The body ajouterReduction sends, keys in the web service's order.
    static nlohmann::ordered_json corpsReduction(const QString& id, const NouvelleReduction& reduction);

private:
    std::shared_ptr<ApiClient> api_;
};

extern const state::Provider<std::shared_ptr<CompteEleveDataSource>> compteEleveDataSourceProvider;

// Per student, released once no page watches it; a reload keeps the previous account as data.
extern const state::Family<state::FutureProvider<CompteEleve>, QString> compteEleveProvider;

// The user text of an error of this data source: a non-HTTP error's own text, the AppException's
// message, the answer's "message", the HTTP error's own message, else "Erreur réseau".
QString messageErreur(const std::exception_ptr& error);

} // namespace korvane
