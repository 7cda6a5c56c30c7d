/*
 * Wraps the calls of the exams data source so that callers get a Result. Each method starts the
 * source's task, hands it to remoteCall together with the shared failure table, and awaits the
 * outcome. The repository adds no caching, retry or check of its own; the values pass through as
 * the source gives them.
 */
#include "features/examens/data/repositories/examens_repository.h"

namespace korvane {

// One table serves the whole repository, so the wording has to suit reads as well as writes: the
// same "not found" text applies to an exam and to a look-up list.
const FailureTable examensFailures =
    staffServiceFailures(QStringLiteral("Examen introuvable."), QStringLiteral("Conflit (déjà publié ?)."),
                         QStringLiteral("Examens : réponse inattendue du service web"));

ExamensRepository::ExamensRepository(std::shared_ptr<ExamensRemoteDataSource> source)
    : source_(std::move(source)) {}

// The local copy of source_ keeps the data source alive until the task ends, even if the
// repository goes away first. QCoro tasks start running at the call, so the member is read before
// any suspension; the methods below rely on the same order.
QCoro::Task<Result<std::vector<Examen>>> ExamensRepository::lister() {
    const auto source = source_;
    auto appel = remoteCall(examensFailures, source->lister());
    co_return co_await std::move(appel);
}

QCoro::Task<Result<Examen>> ExamensRepository::creer(CreateExamenPayload payload) {
    const auto source = source_;
    auto appel = remoteCall(examensFailures, source->creer(std::move(payload)));
    co_return co_await std::move(appel);
}

// The arguments are already owned by this coroutine's frame, so they can be moved on to the
// source; they must not be used after that.
QCoro::Task<Result<Examen>> ExamensRepository::changerStatut(QString id, QString statut) {
    const auto source = source_;
    auto appel = remoteCall(examensFailures, source->changerStatut(std::move(id), std::move(statut)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<Examen>> ExamensRepository::publierNotes(QString id) {
    const auto source = source_;
    auto appel = remoteCall(examensFailures, source->publierNotes(std::move(id)));
    co_return co_await std::move(appel);
}

// The Result holds the counts of the run, so a caller that shows the convocations has to call
// listerConvocations afterwards.
QCoro::Task<Result<ConvocationRun>> ExamensRepository::genererConvocations(QString id) {
    const auto source = source_;
    auto appel = remoteCall(examensFailures, source->genererConvocations(std::move(id)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<std::vector<ConvocationExamen>>> ExamensRepository::listerConvocations(QString id) {
    const auto source = source_;
    auto appel = remoteCall(examensFailures, source->listerConvocations(std::move(id)));
    co_return co_await std::move(appel);
}

// The look-ups are separate calls with separate results, so one can fail without affecting the
// others.
QCoro::Task<Result<std::vector<examens::EtablissementLeger>>> ExamensRepository::listerEtablissements() {
    const auto source = source_;
    auto appel = remoteCall(examensFailures, source->listerEtablissements());
    co_return co_await std::move(appel);
}

QCoro::Task<Result<std::vector<examens::ClasseLegere>>> ExamensRepository::listerClasses() {
    const auto source = source_;
    auto appel = remoteCall(examensFailures, source->listerClasses());
    co_return co_await std::move(appel);
}

QCoro::Task<Result<std::vector<examens::MatiereLegere>>> ExamensRepository::listerMatieres() {
    const auto source = source_;
    auto appel = remoteCall(examensFailures, source->listerMatieres());
    co_return co_await std::move(appel);
}

QCoro::Task<Result<std::vector<examens::PeriodeLegere>>> ExamensRepository::listerPeriodes() {
    const auto source = source_;
    auto appel = remoteCall(examensFailures, source->listerPeriodes());
    co_return co_await std::move(appel);
}

QCoro::Task<Result<std::vector<examens::SalleLegere>>> ExamensRepository::listerSalles() {
    const auto source = source_;
    auto appel = remoteCall(examensFailures, source->listerSalles());
    co_return co_await std::move(appel);
}

} // namespace korvane
