/*
 * Turns the two data source calls, listing the programmes and creating one, into Result values
 * through remoteCall. Both pass the table from lmdFailures, which pairs each sort of failure with
 * a FailureKind and a French text, so the same error is described alike whichever call met it.
 */
#include "features/lmd/data/repositories/lmd_repository.h"

#include "core/errors/failures.h"

namespace korvane {

const FailureTable& lmdFailures() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for its callers.
    static const FailureTable table{
        {
            networkRow(),
            unauthorizedRow(),
            {onStatus(403), FailureKind::Forbidden, Wording::DetailOrMessage, QStringLiteral("Accès refusé.")},
            {onStatus(404), FailureKind::NotFound, Wording::DetailOrMessage, QStringLiteral("Introuvable.")},
            {onStatus(400), FailureKind::Validation, Wording::DetailOrMessage, QStringLiteral("Données invalides.")},
            {onStatus(422), FailureKind::Validation, Wording::DetailOrMessage, QStringLiteral("Données invalides.")},
            {onStatus(409), FailureKind::Validation, Wording::DetailOrMessage, QStringLiteral("Conflit.")},
            {onAnyHttpError(), FailureKind::Server, Wording::DetailOrMessage,
             QStringLiteral("Erreur serveur. Veuillez réessayer.")},
            {onOtherError(), FailureKind::Unknown, Wording::Fixed,
             QStringLiteral("Une erreur inattendue est survenue.")},
        },
        QStringLiteral("LMD : réponse inattendue du service web"),
    };
    return table;
}

LmdRepository::LmdRepository(std::shared_ptr<LmdRemoteDataSource> source)
    : source_(std::move(source)) {}

QCoro::Task<Result<std::vector<ProgrammeLmd>>> LmdRepository::listerProgrammes() {
    // This copy lives in the coroutine frame, so the data source outlasts the wait even if the
    // repository is destroyed meanwhile.
    const auto source = source_;
    auto appel = remoteCall(lmdFailures(), source->listerProgrammes());
    co_return co_await std::move(appel);
}

QCoro::Task<Result<QString>> LmdRepository::creerProgramme(CreateProgrammePayload payload) {
    const auto source = source_;
    // The payload is given up here and must not be read afterwards.
    auto appel = remoteCall(lmdFailures(), source->creerProgramme(std::move(payload)));
    co_return co_await std::move(appel);
}

} // namespace korvane
