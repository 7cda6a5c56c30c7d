/*
 * Puts each call of the remote payroll source behind remoteCall with one shared failure table, so
 * that callers receive a Result to test. The methods differ only in the source call they name:
 * each copies the pointer to the source, builds the wrapped task, then awaits it and returns its
 * outcome. Arguments are taken by value and moved onward, so a suspended call does not depend on
 * variables of its caller. Nothing is kept between calls except the pointer to the source.
 */
#include "features/rh/data/repositories/rh_repository.h"

namespace korvane {

// The three texts are the parts of the table specific to payroll. The extern declaration in the
// header gives this const external linkage; without that include it would be private to this
// translation unit.
const FailureTable rhFailures =
    staffServiceFailures(QStringLiteral("Introuvable."), QStringLiteral("Conflit (déjà existant ?)."),
                         QStringLiteral("Paie : réponse inattendue du service web"));

RhRepository::RhRepository(std::shared_ptr<RhRemoteDataSource> source)
    : source_(std::move(source)) {}

QCoro::Task<Result<std::vector<Employe>>> RhRepository::listerEmployes() {
    // The local copy keeps the source alive in the coroutine frame until the call ends, even if
    // the repository is destroyed while the call is suspended. The member is not touched after
    // that.
    const auto source = source_;
    auto appel = remoteCall(rhFailures, source->listerEmployes());
    co_return co_await std::move(appel);
}

QCoro::Task<Result<Employe>> RhRepository::creerEmploye(EmployePayload payload) {
    const auto source = source_;
    // The payload is moved out here, so nothing below may read it again.
    auto appel = remoteCall(rhFailures, source->creerEmploye(std::move(payload)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<Employe>> RhRepository::modifierEmploye(QString id, EmployePayload payload) {
    const auto source = source_;
    // The id travels beside the payload because EmployePayload has no field for it.
    auto appel = remoteCall(rhFailures, source->modifierEmploye(std::move(id), std::move(payload)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<QString>> RhRepository::creerContrat(CreateContratEmploiPayload payload) {
    const auto source = source_;
    auto appel = remoteCall(rhFailures, source->creerContrat(std::move(payload)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<std::vector<FichePaie>>> RhRepository::listerFiches(QString moisPaie, bool details) {
    const auto source = source_;
    // `details` is passed through unchanged; RhPage::imprimerMois sets it to true because it sorts
    // on the employee held in each payslip.
    auto appel = remoteCall(rhFailures, source->listerFiches(std::move(moisPaie), details));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<FichePaie>> RhRepository::detailFiche(QString id) {
    const auto source = source_;
    auto appel = remoteCall(rhFailures, source->detailFiche(std::move(id)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<FichePaie>> RhRepository::genererFiche(GenererFichePayload payload) {
    const auto source = source_;
    auto appel = remoteCall(rhFailures, source->genererFiche(std::move(payload)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<PayslipBatch>> RhRepository::genererLot(QString moisPaie, QString etablissementId) {
    const auto source = source_;
    auto appel = remoteCall(rhFailures, source->genererLot(std::move(moisPaie), std::move(etablissementId)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<FichePaie>> RhRepository::verserFiche(QString id, QString modeVersement,
                                                         QString reference) {
    const auto source = source_;
    // All three texts are handed on as received; a blank reference is not filtered out at this
    // level.
    auto appel = remoteCall(
        rhFailures, source->verserFiche(std::move(id), std::move(modeVersement), std::move(reference)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<FichePaie>> RhRepository::annulerFiche(QString id, QString motif) {
    const auto source = source_;
    auto appel = remoteCall(rhFailures, source->annulerFiche(std::move(id), std::move(motif)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<LivrePaie>> RhRepository::livrePaie(QString moisPaie, QString etablissementId,
                                                       QString groupe) {
    const auto source = source_;
    auto appel = remoteCall(
        rhFailures, source->livrePaie(std::move(moisPaie), std::move(etablissementId), std::move(groupe)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<EtablissementPaie>> RhRepository::etablissement(QString etablissementId) {
    const auto source = source_;
    auto appel = remoteCall(rhFailures, source->etablissement(std::move(etablissementId)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<std::vector<EtablissementLeger>>> RhRepository::listerEtablissements() {
    const auto source = source_;
    auto appel = remoteCall(rhFailures, source->listerEtablissements());
    co_return co_await std::move(appel);
}

} // namespace korvane
