#include "features/frais/presentation/providers/paiement_form_notifier.h"

#include "features/frais/presentation/providers/frais_providers.h"

namespace korvane {

// (Every await is on a named task: g++ 12 destroys temporaries of an awaited expression twice.)

QCoro::Task<void> PaiementFormNotifier::encaisser(Paiement paiement) {
    setState(PaiementFormSubmitting{});
    const auto vivant = lifeline();
    const std::shared_ptr<EncaisserPaiementUseCase> useCase = ref().read(encaisserPaiementUseCaseProvider);
    auto awaited1 = useCase->call(std::move(paiement));
    const Result<Paiement> resultat = co_await std::move(awaited1);
    if (!vivant)
        co_return;
    if (resultat.isFailure()) {
        setState(PaiementFormError{resultat.failure()});
        co_return;
    }
    ref().invalidate(paiementsListeProvider);
    ref().invalidate(dossierFinancierProvider);
    setState(PaiementFormSuccess{resultat.value()});
}

PaiementFormState PaiementFormNotifier::reset() {
    setState(PaiementFormIdle{});
    return PaiementFormIdle{};
}

} // namespace korvane
