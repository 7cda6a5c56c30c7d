/*
 * Wraps each call of the remote data source so that callers get a Result in place of an exception.
 * The calls share one pattern: copy the source pointer, start the remote call, hand its task to
 * remoteCall() with the failure table, and await the outcome. The table decides the kind and
 * French text of a failure, and echecDe() applies the same table to an HTTP error the caller
 * already holds.
 */
#include "features/communication/data/repositories/communication_repository.h"

#include "core/network/remote_call.h"

namespace korvane {

namespace {

// The one place that ties an HTTP status to a failure kind and its French fallback text. 400, 409
// and 422 share a kind and a text, so a conflict is shown like a badly filled form. The rows for
// single statuses stand before onAnyHttpError(), which also covers them; keep that catch-all last.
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

QCoro::Task<Result<std::vector<Annonce>>> CommunicationRepository::listerAnnonces() {
    // The local copy lives in the coroutine frame, so the data source outlasts the awaited call
    // even if this repository is destroyed meanwhile. Reading source_ after a suspension would
    // lose that. The methods below keep the same rule.
    const auto source = source_;
    auto appel = remoteCall(communicationFailures, source->listerAnnonces());
    co_return co_await std::move(appel);
}

// The payload is taken by value and moved on: a reference parameter could dangle once the caller's
// expression ends while the request still runs.
QCoro::Task<Result<Annonce>> CommunicationRepository::creerAnnonce(CreateAnnoncePayload payload) {
    const auto source = source_;
    auto appel = remoteCall(communicationFailures, source->creerAnnonce(std::move(payload)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<PublicationAnnonce>> CommunicationRepository::publierAnnonce(QString id) {
    const auto source = source_;
    auto appel = remoteCall(communicationFailures, source->publierAnnonce(std::move(id)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<std::vector<Annonce>>> CommunicationRepository::listerMesAnnonces() {
    const auto source = source_;
    auto appel = remoteCall(communicationFailures, source->listerMesAnnonces());
    co_return co_await std::move(appel);
}

QCoro::Task<Result<qint64>> CommunicationRepository::nombreNonLues() {
    const auto source = source_;
    auto appel = remoteCall(communicationFailures, source->nombreNonLues());
    co_return co_await std::move(appel);
}

QCoro::Task<Result<Unit>> CommunicationRepository::marquerLue(QString id) {
    const auto source = source_;
    auto appel = remoteCall(communicationFailures, source->marquerLue(std::move(id)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<std::vector<TemplateSms>>> CommunicationRepository::listerTemplates() {
    const auto source = source_;
    auto appel = remoteCall(communicationFailures, source->listerTemplates());
    co_return co_await std::move(appel);
}

QCoro::Task<Result<QString>> CommunicationRepository::creerTemplate(CreateTemplatePayload payload) {
    const auto source = source_;
    auto appel = remoteCall(communicationFailures, source->creerTemplate(std::move(payload)));
    co_return co_await std::move(appel);
}

// Only the active flag can be changed through this call; the template's text and code are not
// passed.
QCoro::Task<Result<Unit>> CommunicationRepository::modifierTemplate(QString id, bool actif) {
    const auto source = source_;
    auto appel = remoteCall(communicationFailures, source->modifierTemplate(std::move(id), actif));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<QStringList>> CommunicationRepository::activerSmsAuto() {
    const auto source = source_;
    auto appel = remoteCall(communicationFailures, source->activerSmsAuto());
    co_return co_await std::move(appel);
}

QCoro::Task<Result<Unit>> CommunicationRepository::envoyerSms(EnvoyerSmsPayload payload) {
    const auto source = source_;
    auto appel = remoteCall(communicationFailures, source->envoyerSms(std::move(payload)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<RelanceRetards>> CommunicationRepository::relancerRetards() {
    const auto source = source_;
    auto appel = remoteCall(communicationFailures, source->relancerRetards());
    co_return co_await std::move(appel);
}

QCoro::Task<Result<HistoriqueSms>> CommunicationRepository::historiqueSms() {
    const auto source = source_;
    auto appel = remoteCall(communicationFailures, source->historiqueSms());
    co_return co_await std::move(appel);
}

QCoro::Task<Result<std::vector<communication::EtablissementLeger>>> CommunicationRepository::listerEtablissements() {
    const auto source = source_;
    auto appel = remoteCall(communicationFailures, source->listerEtablissements());
    co_return co_await std::move(appel);
}

// Works without a repository object or a request, for code that caught the error itself.
FailurePtr CommunicationRepository::echecDe(const http::HttpError& error) {
    return failureFor(communicationFailures, error);
}

} // namespace korvane
