#pragma once

#include "features/frais/domain/repositories/frais_repository.h"

#include <memory>

namespace korvane {

struct ListerGrillesParams {
    QString anneeAcademique;
    bool actif = true;
};

struct ObtenirDossierEleveParams {
    QString eleveId;
    QString anneeAcademique;
};

class ListerGrillesUseCase {
public:
    explicit ListerGrillesUseCase(std::shared_ptr<FraisRepository> repository)
        : repository_(std::move(repository)) {}
    // Always active schedules only.
    QCoro::Task<Result<std::vector<GrilleTarifaire>>> call(ListerGrillesParams params) const;

private:
    std::shared_ptr<FraisRepository> repository_;
};

// Checks a schedule, then creates it (empty id) or modifies it.
class CreerOuModifierGrilleUseCase {
public:
    explicit CreerOuModifierGrilleUseCase(std::shared_ptr<FraisRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<Result<Recorded<GrilleTarifaire>>> call(GrilleTarifaire grille) const;
    // The field errors of a schedule, in rule order; empty when it is valid.
    static FieldErrors valider(const GrilleTarifaire& grille);

private:
    std::shared_ptr<FraisRepository> repository_;
};

// What was typed at the cash desk for one payment; empty texts are left out of the payment.
struct SaisiePaiement {
    Montant montant;
    ModePaiement mode = ModePaiement::especes;
    std::vector<AllocationPaiement> allocations;
    QString reference;
    QString telephone;
    QString observations;
};

// What the cash desk hands over for one payment: the student, the cashier and what was typed.
struct EncaissementParams {
    QString eleveId;
    QString etablissementId;
    QString anneeAcademique;
    // The signed-in user: who takes the payment and who creates it.
    QString caissierId;
    SaisiePaiement saisie;
};

// Checks a payment, then takes it.
class EncaisserPaiementUseCase {
public:
    explicit EncaisserPaiementUseCase(std::shared_ptr<FraisRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<Result<Recorded<Paiement>>> call(Paiement paiement) const;
    // Assembles the payment at the process clock's time, then as above.
    QCoro::Task<Result<Recorded<Paiement>>> call(EncaissementParams params) const;
    // A recorded payment taken at `maintenant`, not yet checked.
    static Paiement assembler(EncaissementParams params, const QDateTime& maintenant);
    // The field errors of a payment at `maintenant`, in rule order; empty when it is valid.
    static FieldErrors valider(const Paiement& paiement, const QDateTime& maintenant);

private:
    std::shared_ptr<FraisRepository> repository_;
};

class RechercherPaiementsUseCase {
public:
    explicit RechercherPaiementsUseCase(std::shared_ptr<FraisRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<Result<std::vector<Paiement>>> call(FiltrePaiements filtre) const;

private:
    std::shared_ptr<FraisRepository> repository_;
};

class ObtenirDossierEleveUseCase {
public:
    explicit ObtenirDossierEleveUseCase(std::shared_ptr<FraisRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<Result<DossierFinancier>> call(ObtenirDossierEleveParams params) const;

private:
    std::shared_ptr<FraisRepository> repository_;
};

} // namespace korvane
