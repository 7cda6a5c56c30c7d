/*
 * Puts each call to the remote source through remoteCall with one shared failure table, so callers
 * receive a Result holding either the value or a failure described by that table. The repository
 * adds no cache and no retry of its own.
 */
#include "features/certificats/data/repositories/certificats_repository.h"

namespace korvane {

// Rows go from the particular to the general: named statuses, then any other HTTP error, then
// everything else. A 500 has no row of its own and comes under onAnyHttpError as Server. 409 and
// 422 are both Validation and differ only in their text.
const FailureTable certificatsFailures{
    {networkRow(),
     unauthorizedRow(),
     {onStatus(403), FailureKind::Forbidden, Wording::Message, QStringLiteral("Accès refusé.")},
     {onStatus(404), FailureKind::NotFound, Wording::Message, QStringLiteral("Certificat introuvable.")},
     {onStatus(409), FailureKind::Validation, Wording::Message, QStringLiteral("Conflit.")},
     {onStatus(422), FailureKind::Validation, Wording::Message, QStringLiteral("Données invalides.")},
     {onAnyHttpError(), FailureKind::Server, Wording::Message, QStringLiteral("Erreur serveur. Veuillez réessayer.")},
     {onOtherError(), FailureKind::Unknown, Wording::Fixed, QStringLiteral("Une erreur inattendue est survenue.")}},
    QStringLiteral("Certificats : réponse inattendue du service web")};

CertificatsRepository::CertificatsRepository(std::shared_ptr<CertificatsRemoteDataSource> source)
    : source_(std::move(source)) {}

QCoro::Task<Result<std::vector<Certificat>>> CertificatsRepository::lister() {
    // This copy lives in the coroutine's frame and keeps the source alive through the wait, even
    // if the repository is destroyed meanwhile. The other methods do the same.
    const auto source = source_;
    auto appel = remoteCall(certificatsFailures, source->lister());
    co_return co_await std::move(appel);
}

QCoro::Task<Result<Certificat>> CertificatsRepository::creer(CreateCertificatPayload payload) {
    const auto source = source_;
    auto appel = remoteCall(certificatsFailures, source->creer(std::move(payload)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<Certificat>> CertificatsRepository::revoquer(QString id, QString motif) {
    const auto source = source_;
    auto appel = remoteCall(certificatsFailures, source->revoquer(std::move(id), std::move(motif)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<VerificationCertificat>> CertificatsRepository::verifier(QString numero) {
    const auto source = source_;
    // An unknown number that the source turned into a verdict arrives here as a success, not as
    // NotFound; callers must look at the verdict itself.
    auto appel = remoteCall(certificatsFailures, source->verifier(std::move(numero)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<std::vector<certificats::EleveLeger>>>
CertificatsRepository::listerEleves(QString etablissementId) {
    const auto source = source_;
    auto appel = remoteCall(certificatsFailures, source->listerEleves(std::move(etablissementId)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<std::vector<certificats::EtablissementLeger>>> CertificatsRepository::listerEtablissements() {
    const auto source = source_;
    auto appel = remoteCall(certificatsFailures, source->listerEtablissements());
    co_return co_await std::move(appel);
}

} // namespace korvane
