/*
 * Forwards each operation to the remote data source and hands its outcome back as a Result, with
 * remoteCall and the failure table turning what goes wrong into a failure. The methods share one
 * shape: take a local reference to the source, start the request, await it and return what it
 * gives. Parameters come in by value and are moved on, so a caller's temporaries may die while the
 * request is still running. Nothing is cached here, and no call depends on an earlier one.
 */
#include "features/vacataires/data/repositories/vacataires_repository.h"

namespace korvane::vacataires {

// The extern declaration in the header gives this const external linkage; without it the name
// would be private to this file. It is built during static initialisation, so a static object of
// another translation unit must not read it while being initialised itself, as the order between
// units is not fixed.
const FailureTable vacatairesFailures =
    staffServiceFailures(QStringLiteral("Introuvable."), QStringLiteral("Conflit."),
                         QStringLiteral("Vacataires : réponse inattendue du service web"));

VacatairesRepository::VacatairesRepository(std::shared_ptr<VacatairesRemoteDataSource> source)
    : source_(std::move(source)) {}

// The local copy of source_ belongs to the coroutine frame, so the data source survives until the
// answer arrives even if the repository is destroyed meanwhile. Nothing after that copy touches a
// member, and the methods below keep to the same rule.
QCoro::Task<Result<std::vector<ContratVacation>>> VacatairesRepository::listerContrats() {
    const auto source = source_;
    auto appel = remoteCall(vacatairesFailures, source->listerContrats());
    co_return co_await std::move(appel);
}

// The payload holds no id: CreateContratPayload::toJson draws one at each serialisation, so
// serialising the same payload twice describes two different contracts.
QCoro::Task<Result<ContratVacation>> VacatairesRepository::creerContrat(CreateContratPayload payload) {
    const auto source = source_;
    auto appel = remoteCall(vacatairesFailures, source->creerContrat(std::move(payload)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<std::vector<EnseignantLeger>>> VacatairesRepository::listerEnseignants() {
    const auto source = source_;
    auto appel = remoteCall(vacatairesFailures, source->listerEnseignants());
    co_return co_await std::move(appel);
}

QCoro::Task<Result<std::vector<SeanceVacation>>> VacatairesRepository::listerSeances(QString contratId) {
    const auto source = source_;
    auto appel = remoteCall(vacatairesFailures, source->listerSeances(std::move(contratId)));
    co_return co_await std::move(appel);
}

// The items hold no id either, since SeanceItem::toJson draws it. All three arguments are moved
// out, so nothing in this body may read them after the request has been built.
QCoro::Task<Result<qint64>> VacatairesRepository::saisirSeances(QString contratId, QString etablissementId, std::vector<SeanceItem> seances) {
    const auto source = source_;
    auto appel = remoteCall(vacatairesFailures, source->saisirSeances(std::move(contratId), std::move(etablissementId), std::move(seances)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<Unit>> VacatairesRepository::supprimerSeance(QString seanceId) {
    const auto source = source_;
    auto appel = remoteCall(vacatairesFailures, source->supprimerSeance(std::move(seanceId)));
    co_return co_await std::move(appel);
}

// An empty establishment is passed on as it is; no default is put in its place here.
QCoro::Task<Result<EtatVacation>> VacatairesRepository::etatMensuel(QString moisPaie, std::optional<QString> etablissementId) {
    const auto source = source_;
    auto appel = remoteCall(vacatairesFailures, source->etatMensuel(std::move(moisPaie), std::move(etablissementId)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<qint64>> VacatairesRepository::saisirEtat(QString moisPaie, std::vector<SaisieLigneVacation> lignes, std::optional<QString> etablissementId) {
    const auto source = source_;
    auto appel = remoteCall(vacatairesFailures, source->saisirEtat(std::move(moisPaie), std::move(lignes), std::move(etablissementId)));
    co_return co_await std::move(appel);
}

// The list in the Result is the one the data source returns, not the argument, which has been
// moved away by then.
QCoro::Task<Result<QStringList>> VacatairesRepository::definirColonnes(QStringList colonnes, std::optional<QString> etablissementId) {
    const auto source = source_;
    auto appel = remoteCall(vacatairesFailures, source->definirColonnes(std::move(colonnes), std::move(etablissementId)));
    co_return co_await std::move(appel);
}

// Success carries no data, so a caller that shows the statement has to load it again through
// etatMensuel to see it closed. The same holds for rouvrirEtat.
QCoro::Task<Result<Unit>> VacatairesRepository::cloturerEtat(QString moisPaie, std::optional<QString> etablissementId) {
    const auto source = source_;
    auto appel = remoteCall(vacatairesFailures, source->cloturerEtat(std::move(moisPaie), std::move(etablissementId)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<Unit>> VacatairesRepository::rouvrirEtat(QString moisPaie, QString motif, std::optional<QString> etablissementId) {
    const auto source = source_;
    auto appel = remoteCall(vacatairesFailures, source->rouvrirEtat(std::move(moisPaie), std::move(motif), std::move(etablissementId)));
    co_return co_await std::move(appel);
}

// An absent contratIds and an empty list are two different values, and both reach the data source
// unchanged.
QCoro::Task<Result<std::vector<PaiementVacation>>> VacatairesRepository::payerEtat(QString moisPaie, std::optional<QStringList> contratIds, std::optional<QString> etablissementId, QString mode, QString referenceTransaction) {
    const auto source = source_;
    auto appel = remoteCall(vacatairesFailures, source->payerEtat(std::move(moisPaie), std::move(contratIds), std::move(etablissementId), std::move(mode), std::move(referenceTransaction)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<std::vector<PaiementVacation>>> VacatairesRepository::quittancesContrat(QString contratId) {
    const auto source = source_;
    auto appel = remoteCall(vacatairesFailures, source->quittancesContrat(std::move(contratId)));
    co_return co_await std::move(appel);
}

// Gets the receipt by a request, whereas QuittanceVacation::depuisLigne builds one from a
// statement line already in memory.
QCoro::Task<Result<QuittanceVacation>> VacatairesRepository::quittanceDetail(QString paiementId) {
    const auto source = source_;
    auto appel = remoteCall(vacatairesFailures, source->quittanceDetail(std::move(paiementId)));
    co_return co_await std::move(appel);
}

// Unlike supprimerSeance, success brings back a payment record that the caller can use in place of
// the one it held.
QCoro::Task<Result<PaiementVacation>> VacatairesRepository::annulerPaiement(QString paiementId, QString motif) {
    const auto source = source_;
    auto appel = remoteCall(vacatairesFailures, source->annulerPaiement(std::move(paiementId), std::move(motif)));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<std::vector<EtablissementLeger>>> VacatairesRepository::listerEtablissements() {
    const auto source = source_;
    auto appel = remoteCall(vacatairesFailures, source->listerEtablissements());
    co_return co_await std::move(appel);
}

} // namespace korvane::vacataires
