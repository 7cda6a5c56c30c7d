#include "features/frais/presentation/providers/paiement_form_notifier.h"

#include "features/frais/data/compte_eleve_data.h"
#include "features/frais/presentation/providers/frais_providers.h"

namespace korvane {

// (Every await is on a named task: g++ 12 destroys temporaries of an awaited expression twice.)

QCoro::Task<void> PaiementFormNotifier::encaisser(Paiement paiement) {
    setState(PaiementFormSubmitting{});
    const std::shared_ptr<EncaisserPaiementUseCase> useCase = ref().read(encaisserPaiementUseCaseProvider);
    auto awaited1 = publierEncaissement(useCase->call(std::move(paiement)));
    co_await std::move(awaited1);
}

QCoro::Task<void> PaiementFormNotifier::encaisser(EncaissementParams params) {
    setState(PaiementFormSubmitting{});
    const std::shared_ptr<EncaisserPaiementUseCase> useCase = ref().read(encaisserPaiementUseCaseProvider);
    auto awaited4 = publierEncaissement(useCase->call(std::move(params)));
    co_await std::move(awaited4);
}

QCoro::Task<void>
PaiementFormNotifier::publierEncaissement(QCoro::Task<Result<Recorded<Paiement>>> encaissement) {
    const auto vivant = lifeline();
    const Result<Recorded<Paiement>> resultat = co_await std::move(encaissement);
    if (!vivant)
        co_return;
    if (resultat.isFailure()) {
        setState(PaiementFormError{resultat.failure()});
        co_return;
    }
    ref().invalidate(paiementsListeProvider);
    ref().invalidate(dossierFinancierProvider);
    setState(PaiementFormSuccess{resultat.value().value, resultat.value().deferred});
}

QCoro::Task<void> PaiementFormNotifier::annuler(QString annulePar, QString motif, QString paiementId) {
    setState(PaiementFormSubmitting{});
    const std::shared_ptr<AnnulerPaiementUseCase> useCase = ref().read(annulerPaiementUseCaseProvider);
    AnnulerPaiementParams params;
    params.paiementId = std::move(paiementId);
    params.motif = std::move(motif);
    params.annulePar = std::move(annulePar);
    auto awaited2 = publierChangementStatut(useCase->call(std::move(params)));
    co_await std::move(awaited2);
}

QCoro::Task<void> PaiementFormNotifier::valider(QString paiementId, QString validePar) {
    setState(PaiementFormSubmitting{});
    const std::shared_ptr<ValiderPaiementUseCase> useCase = ref().read(validerPaiementUseCaseProvider);
    ValiderPaiementParams params;
    params.paiementId = std::move(paiementId);
    params.validePar = std::move(validePar);
    auto awaited3 = publierChangementStatut(useCase->call(std::move(params)));
    co_await std::move(awaited3);
}

QCoro::Task<void>
PaiementFormNotifier::publierChangementStatut(QCoro::Task<Result<Recorded<Paiement>>> changement) {
    const auto vivant = lifeline();
    const Result<Recorded<Paiement>> resultat = co_await std::move(changement);
    if (!vivant)
        co_return;
    if (resultat.isFailure()) {
        // A refusal put the payment back as the service holds it; the failure names no student, so
        // every open file and account reads again.
        invalidatePaymentReaders(ref());
        setState(PaiementFormError{resultat.failure()});
        co_return;
    }
    ref().invalidate(paiementsListeProvider);
    // Sent or only queued, the change is already in the local store: the student's file and
    // account must stop counting (or start counting) that payment on every open page.
    const Paiement& paiement = resultat.value().value;
    ref().invalidate(dossierFinancierProvider(DossierEleveKey{paiement.eleveId, paiement.anneeAcademique}));
    ref().invalidate(compteEleveProvider(paiement.eleveId));
    setState(PaiementFormSuccess{paiement, resultat.value().deferred});
}

PaiementFormState PaiementFormNotifier::reset() {
    setState(PaiementFormIdle{});
    return PaiementFormIdle{};
}

} // namespace korvane
