/*
 * Runs the establishment calls of the remote data source and turns their outcome into a Result,
 * with one failure table for all of them. Each call takes the same path: hold the source, wrap its
 * task in remoteCall, then await the wrapped task.
 */
#include "features/etablissements/data/repositories/etablissements_repository.h"

namespace korvane {

// A 409 is a Validation failure like 400 and 422, so a code already in use is reported as an input
// error. A status without its own row, such as 500, falls to onAnyHttpError and becomes a Server
// failure.
const FailureTable etablissementsFailures{
    {
        networkRow(),
        unauthorizedRow(),
        {onStatus(400), FailureKind::Validation, Wording::DetailOrMessage,
         QStringLiteral("Données invalides.")},
        {onStatus(403), FailureKind::Forbidden, Wording::DetailOrMessage,
         QStringLiteral("Accès réservé au super administrateur.")},
        {onStatus(404), FailureKind::NotFound, Wording::DetailOrMessage,
         QStringLiteral("Établissement introuvable.")},
        {onStatus(409), FailureKind::Validation, Wording::DetailOrMessage,
         QStringLiteral("Code établissement déjà utilisé.")},
        {onStatus(422), FailureKind::Validation, Wording::DetailOrMessage,
         QStringLiteral("Données invalides.")},
        {onAnyHttpError(), FailureKind::Server, Wording::DetailOrMessage,
         QStringLiteral("Erreur serveur. Veuillez réessayer.")},
        {onOtherError(), FailureKind::Unknown, Wording::Fixed,
         QStringLiteral("Une erreur inattendue est survenue.")},
    },
    QStringLiteral("Établissements : réponse inattendue du service web"),
};

EtablissementsRepository::EtablissementsRepository(std::shared_ptr<EtablissementsRemoteDataSource> source)
    : source_(std::move(source)) {}

QCoro::Task<Result<std::vector<Etablissement>>> EtablissementsRepository::lister() {
    // This copy of the shared pointer lives in the coroutine frame, so the source survives the
    // await even if the repository is released meanwhile.
    const auto source = source_;
    auto appel = remoteCall(etablissementsFailures, source->lister());
    co_return co_await std::move(appel);
}

// The payload is taken by value, so the coroutine does not depend on the caller's object once it
// has started.
QCoro::Task<Result<Etablissement>> EtablissementsRepository::creer(CreateEtablissementPayload payload) {
    const auto source = source_;
    auto appel = remoteCall(etablissementsFailures, source->creer(std::move(payload)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<Etablissement>> EtablissementsRepository::modifier(QString id,
                                                                      ModifierEtablissementPayload payload) {
    const auto source = source_;
    auto appel = remoteCall(etablissementsFailures, source->modifier(std::move(id), std::move(payload)));
    co_return co_await std::move(appel);
}

} // namespace korvane
