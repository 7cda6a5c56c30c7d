#include "features/communication/data/repositories/communication_repository.h"

#include "core/network/remote_call.h"

namespace korvane {

namespace {

const FailureTable communicationFailures{{
    networkRow(),
    {onStatus(400), FailureKind::Validation, Wording::DetailOrMessage, QStringLiteral("Données invalides.")},
    {onStatus(409), FailureKind::Validation, Wording::DetailOrMessage, QStringLiteral("Données invalides.")},
    {onStatus(422), FailureKind::Validation, Wording::DetailOrMessage, QStringLiteral("Données invalides.")},
    unauthorizedRow(),
    {onStatus(403), FailureKind::Forbidden, Wording::DetailOrMessage, QStringLiteral("Accès refusé.")},
    {onStatus(404), FailureKind::NotFound, Wording::DetailOrMessage, QStringLiteral("Élément introuvable.")},
    {onAnyHttpError(), FailureKind::Server, Wording::DetailOrMessage,
     QStringLiteral("Erreur serveur. Veuillez réessayer.")},
}};

} // namespace

CommunicationRepository::CommunicationRepository(std::shared_ptr<CommunicationRemoteDataSource> source)
    : source_(std::move(source)) {}

QCoro::Task<Result<qint64>> CommunicationRepository::nombreNonLues() {
    const auto source = source_;
    auto nombre = remoteCall(communicationFailures, source->nombreNonLues());
    co_return co_await std::move(nombre);
}

FailurePtr CommunicationRepository::echecDe(const http::HttpError& error) {
    return failureFor(communicationFailures, error);
}

} // namespace korvane
