/*
 * Cancels or validates a fee payment through a shared repository, once its ids and motive have
 * been checked. A cancellation gathers its errors field by field into one failure, while a
 * validation stops at the first missing id. A refused request doesn't reach the repository; an
 * accepted one returns the repository's own result.
 */
#include "features/frais/domain/usecases/statut_paiement_use_cases.h"

namespace korvane {

// (Every await is on a named task: g++ 12 destroys temporaries of an awaited expression twice.)

std::optional<QString> AnnulerPaiementUseCase::erreurMotif(const QString& motif) {
    // Counts after trimming, so padding doesn't help: "  erreur  " counts 6 and is refused,
    // "doublon 12" counts exactly 10 and passes.
    if (motif.trimmed().size() < 10)
        return QStringLiteral("Le motif d'annulation doit faire au moins 10 caractères.");
    return std::nullopt;
}

FieldErrors AnnulerPaiementUseCase::valider(const AnnulerPaiementParams& params) {
    FieldErrors erreurs;
    if (params.paiementId.trimmed().isEmpty())
        erreurs.emplace_back(QStringLiteral("paiementId"),
                             QStringLiteral("Identifiant de paiement manquant."));
    if (auto erreur = erreurMotif(params.motif))
        erreurs.emplace_back(QStringLiteral("motif"), std::move(*erreur));
    if (params.annulePar.trimmed().isEmpty())
        erreurs.emplace_back(QStringLiteral("annulePar"),
                             QStringLiteral("L'identifiant de l'agent est obligatoire."));
    return erreurs;
}

QCoro::Task<Result<Recorded<Paiement>>> AnnulerPaiementUseCase::call(AnnulerPaiementParams params) const {
    FieldErrors erreurs = valider(params);
    if (!erreurs.empty())
        co_return fail(ValidationFailure::make(QStringLiteral("L'annulation contient des erreurs."),
                                               std::move(erreurs)));
    auto repository = repository_;
    // Three strings, agent first and payment last: a swap would still compile. The local
    // repository keeps its object alive during the await, even if the use case goes away.
    auto awaited1 = repository->annulerPaiement(params.annulePar, params.motif, params.paiementId);
    co_return co_await std::move(awaited1);
}

QCoro::Task<Result<Recorded<Paiement>>> ValiderPaiementUseCase::call(ValiderPaiementParams params) const {
    if (params.paiementId.trimmed().isEmpty())
        co_return fail(ValidationFailure::make(QStringLiteral("Identifiant de paiement manquant.")));
    if (params.validePar.trimmed().isEmpty())
        co_return fail(ValidationFailure::make(QStringLiteral("L'identifiant du valideur est obligatoire.")));
    auto repository = repository_;
    // The payment comes first here, the reverse of annulerPaiement.
    auto awaited2 = repository->validerPaiement(params.paiementId, params.validePar);
    co_return co_await std::move(awaited2);
}

} // namespace korvane
