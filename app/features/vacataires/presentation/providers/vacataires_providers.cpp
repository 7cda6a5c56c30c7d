/*
 * Supplies the adjunct-teacher data to its readers and carries out the writes on it. Reads go from
 * the API client through the data source and the repository to the future providers; the chosen
 * month and establishment select the statement. Each write gives _executer three functions: the
 * request, the success message and the invalidations that make the affected lists load again.
 * _executer moves the shared action state to submitting, then to success or back to idle, and
 * returns the failure, if there is one, to the caller. The repository, the month and the
 * establishment all depend on the session user, so a change of user starts them afresh.
 */
#include "features/vacataires/presentation/providers/vacataires_providers.h"

#include "core/auth/session_providers.h"
#include "core/core_providers.h"
#include "core/utils/currency_formatter.h"
#include "framework/async/clock.h"

namespace korvane::vacataires {

namespace {

// Kept local to this file, so that other code reaches this data source through the repository.
const state::Provider<std::shared_ptr<VacatairesRemoteDataSource>>
    _vacatairesRemoteDsProvider([](state::Ref& ref) -> std::shared_ptr<VacatairesRemoteDataSource> {
        return std::make_shared<VacatairesRemoteDataSourceImpl>(ref.watch(apiClientProvider));
    });

} // namespace

const state::Provider<std::shared_ptr<VacatairesRepository>> vacatairesRepositoryProvider([](state::Ref& ref) {
    // A new repository for each user, so that every list of the former user is read again.
    ref.watch(sessionUserIdProvider);
    return std::make_shared<VacatairesRepository>(ref.watch(_vacatairesRemoteDsProvider));
});

// Starts on the first day of the previous month. addMonths shortens the day where needed and
// crosses the year: 31 March gives the last day of February, then 1 February, and 15 January 2025
// gives 1 December 2024. Watching the session user drops the month chosen by the former one.
QDate MoisVacationNotifier::build() {
    ref().watch(sessionUserIdProvider);
    const QDate precedent = async::clock().nowLocal().date().addMonths(-1);
    return QDate(precedent.year(), precedent.month(), 1);
}

const state::NotifierProvider<MoisVacationNotifier> moisVacationProvider;

// Starts with no establishment chosen. The empty optional is handed to the repository as it is,
// not replaced by a default here.
std::optional<QString> EtabVacationNotifier::build() {
    ref().watch(sessionUserIdProvider);
    return std::nullopt;
}

const state::NotifierProvider<EtabVacationNotifier> etabVacationProvider;

// Loads again when the repository, the month or the establishment changes. All three are watched
// before the co_await, so the dependencies are complete before the wait and ref is not used after
// it.
const state::FutureProvider<Result<EtatVacation>>
    etatVacationProvider([](state::Ref& ref) -> QCoro::Task<Result<EtatVacation>> {
        const auto repository = ref.watch(vacatairesRepositoryProvider);
        const QDate mois = ref.watch(moisVacationProvider);
        const std::optional<QString> etablissement = ref.watch(etabVacationProvider);
        auto appel = repository->etatMensuel(moisCodeVacation(mois), etablissement);
        co_return co_await std::move(appel);
    });

// Depends on neither the month nor the establishment, so changing these does not reload it. The
// actions that create a contract, change its sessions, or make or cancel payments invalidate it.
const state::FutureProvider<Result<std::vector<ContratVacation>>>
    contratsListeProvider([](state::Ref& ref) -> QCoro::Task<Result<std::vector<ContratVacation>>> {
        const auto repository = ref.watch(vacatairesRepositoryProvider);
        auto appel = repository->listerContrats();
        co_return co_await std::move(appel);
    });

// None of the actions below invalidates this list; it follows the repository and so loads again
// for a new user.
const state::FutureProvider<Result<std::vector<EnseignantLeger>>>
    enseignantsProvider([](state::Ref& ref) -> QCoro::Task<Result<std::vector<EnseignantLeger>>> {
        const auto repository = ref.watch(vacatairesRepositoryProvider);
        auto appel = repository->listerEnseignants();
        co_return co_await std::move(appel);
    });

// There is one provider for each contract id, which lets an action reload the sessions of a single
// contract.
const state::Family<state::FutureProvider<Result<std::vector<SeanceVacation>>>, QString> seancesProvider(
    [](state::Ref& ref, const QString& id) -> QCoro::Task<Result<std::vector<SeanceVacation>>> {
        // Copied into the coroutine before the wait: id is only a reference, and the string behind
        // it may be gone while the request is still running.
        const QString contratId = id;
        const auto repository = ref.watch(vacatairesRepositoryProvider);
        auto appel = repository->listerSeances(contratId);
        co_return co_await std::move(appel);
    });

// Holds the payments of one contract per id. Unlike the sessions, these are invalidated as a whole
// family by the payment actions.
const state::Family<state::FutureProvider<Result<std::vector<PaiementVacation>>>, QString>
    quittancesContratProvider(
        [](state::Ref& ref, const QString& id) -> QCoro::Task<Result<std::vector<PaiementVacation>>> {
            // The same copy as in seancesProvider, for the same reason: the id must outlive the
            // wait.
            const QString contratId = id;
            const auto repository = ref.watch(vacatairesRepositoryProvider);
            auto appel = repository->quittancesContrat(contratId);
            co_return co_await std::move(appel);
        });

const state::FutureProvider<Result<std::vector<EtablissementLeger>>>
    etablissementsProvider([](state::Ref& ref) -> QCoro::Task<Result<std::vector<EtablissementLeger>>> {
        const auto repository = ref.watch(vacatairesRepositoryProvider);
        auto appel = repository->listerEtablissements();
        co_return co_await std::move(appel);
    });

// One state serves all the writes, so a listener sees VacSubmitting whichever action is running.
const state::NotifierProvider<VacActionNotifier> vacActionProvider;

// Zero-padded to four and two digits, so March 2025 gives "2025-03". The day plays no part.
QString moisCodeVacation(const QDate& mois) {
    return QStringLiteral("%1-%2")
        .arg(mois.year(), 4, 10, QLatin1Char('0'))
        .arg(mois.month(), 2, 10, QLatin1Char('0'));
}

// One payment is named by its number and net amount, several only by their count: three give "3
// quittances créées." The empty case comes first because front() needs an element.
QString messagePaiement(const std::vector<PaiementVacation>& paiements) {
    if (paiements.empty())
        return QStringLiteral("Rien à payer.");
    if (paiements.size() == 1)
        return QStringLiteral("Quittance ") + paiements.front().numeroQuittance + QStringLiteral(" : net ") +
               CurrencyFormatter::format(paiements.front().montantNet);
    return QString::number(paiements.size()) + QStringLiteral(" quittances créées.");
}

// Runs one write from start to end; an empty FailurePtr as result means success. Callers name T
// themselves, since it cannot be deduced from lambdas. The functions are taken by value, so they
// and what they captured stay in the coroutine frame until the request has ended.
template <typename T>
QCoro::Task<FailurePtr> VacActionNotifier::_executer(std::function<QCoro::Task<Result<T>>()> appel,
                                                     std::function<QString(const T&)> message,
                                                     std::function<void()> apres) {
    setState(VacSubmitting{});
    // Taken before the wait, because the notifier can be gone when the request ends. This local
    // can still be tested then, while the members of the notifier can no longer be used.
    const auto vivant = lifeline();
    auto requete = appel();
    const Result<T> resultat = co_await std::move(requete);
    // The failure is returned even when the notifier is gone; only the return to idle depends on
    // it.
    if (resultat.isFailure()) {
        if (vivant)
            setState(VacIdle{});
        co_return resultat.failure();
    }
    // The write has succeeded, so no failure is reported, but apres and setState both work on the
    // notifier and must be skipped once it is gone.
    if (!vivant)
        co_return FailurePtr();
    // Invalidation comes before the success state, so whoever reacts to VacSuccess finds the old
    // data already marked as out of date.
    apres();
    setState(VacSuccess{message(resultat.value())});
    co_return FailurePtr();
}

QCoro::Task<FailurePtr> VacActionNotifier::creerContrat(CreateContratPayload payload) {
    // Read, not watched: an action needs the repository of this moment and should not rebuild the
    // notifier when it changes. The captured shared pointer keeps that repository alive until the
    // request ends, even if the provider has made a new one meanwhile.
    const auto repository = ref().read(vacatairesRepositoryProvider);
    auto execution = _executer<ContratVacation>(
        [repository, payload = std::move(payload)] { return repository->creerContrat(payload); },
        [](const ContratVacation& c) { return QStringLiteral("Contrat créé : ") + c.reference; },
        [this] { ref().invalidate(contratsListeProvider); });
    co_return co_await std::move(execution);
}

QCoro::Task<FailurePtr> VacActionNotifier::saisirSeances(QString contratId, QString etablissementId,
                                                         std::vector<SeanceItem> seances) {
    const auto repository = ref().read(vacatairesRepositoryProvider);
    // A second copy is needed because contratId is moved into the request function, while the
    // invalidation still has to know which contract to reload.
    const QString contrat = contratId;
    auto execution = _executer<qint64>(
        [repository, contratId = std::move(contratId), etablissementId = std::move(etablissementId),
         seances = std::move(seances)] { return repository->saisirSeances(contratId, etablissementId, seances); },
        [](const qint64& n) { return QString::number(n) + QStringLiteral(" séance(s) enregistrée(s)."); },
        [this, contrat] {
            ref().invalidate(seancesProvider(contrat));
            ref().invalidate(contratsListeProvider);
        });
    co_return co_await std::move(execution);
}

// The contract id is not sent with the request; it only selects the session list to load again
// afterwards.
QCoro::Task<FailurePtr> VacActionNotifier::supprimerSeance(QString contratId, QString seanceId) {
    const auto repository = ref().read(vacatairesRepositoryProvider);
    auto execution = _executer<Unit>(
        [repository, seanceId = std::move(seanceId)] { return repository->supprimerSeance(seanceId); },
        [](const Unit&) { return QStringLiteral("Séance supprimée."); },
        [this, contratId = std::move(contratId)] {
            ref().invalidate(seancesProvider(contratId));
            ref().invalidate(contratsListeProvider);
        });
    co_return co_await std::move(execution);
}

QCoro::Task<FailurePtr> VacActionNotifier::saisirEtat(std::vector<SaisieLigneVacation> lignes) {
    const auto repository = ref().read(vacatairesRepositoryProvider);
    // Month and establishment are fixed before the request starts, so a change of selection during
    // the wait does not redirect the write to another statement.
    const QString mois = moisCodeVacation(ref().read(moisVacationProvider));
    const std::optional<QString> etablissement = ref().read(etabVacationProvider);
    auto execution = _executer<qint64>(
        [repository, mois, etablissement, lignes = std::move(lignes)] {
            return repository->saisirEtat(mois, lignes, etablissement);
        },
        [](const qint64& n) {
            // The returned count selects the message: 0 is reported as a line taken off the
            // statement, any other number as saved hours.
            return n == 0 ? QStringLiteral("Ligne retirée de l'état.") : QStringLiteral("Heures enregistrées.");
        },
        [this] { ref().invalidate(etatVacationProvider); });
    co_return co_await std::move(execution);
}

// The columns are sent for the establishment alone, without a month, unlike the other writes on
// the statement.
QCoro::Task<FailurePtr> VacActionNotifier::definirColonnes(QStringList colonnes) {
    const auto repository = ref().read(vacatairesRepositoryProvider);
    const std::optional<QString> etablissement = ref().read(etabVacationProvider);
    auto execution = _executer<QStringList>(
        [repository, etablissement, colonnes = std::move(colonnes)] {
            return repository->definirColonnes(colonnes, etablissement);
        },
        [](const QStringList&) { return QStringLiteral("Colonnes de l'état enregistrées."); },
        [this] { ref().invalidate(etatVacationProvider); });
    co_return co_await std::move(execution);
}

// Acts on the month and establishment selected at the time of the call. The statement is then
// loaded again instead of being altered locally, so its new status comes from the repository.
QCoro::Task<FailurePtr> VacActionNotifier::cloturerEtat() {
    const auto repository = ref().read(vacatairesRepositoryProvider);
    const QString mois = moisCodeVacation(ref().read(moisVacationProvider));
    const std::optional<QString> etablissement = ref().read(etabVacationProvider);
    auto execution = _executer<Unit>([repository, mois, etablissement] { return repository->cloturerEtat(mois, etablissement); },
                                     [](const Unit&) { return QStringLiteral("État du mois clôturé."); },
                                     [this] { ref().invalidate(etatVacationProvider); });
    co_return co_await std::move(execution);
}

// The motif goes to the repository unchanged and is not checked here.
QCoro::Task<FailurePtr> VacActionNotifier::rouvrirEtat(QString motif) {
    const auto repository = ref().read(vacatairesRepositoryProvider);
    const QString mois = moisCodeVacation(ref().read(moisVacationProvider));
    const std::optional<QString> etablissement = ref().read(etabVacationProvider);
    auto execution = _executer<Unit>(
        [repository, mois, etablissement, motif = std::move(motif)] {
            return repository->rouvrirEtat(mois, motif, etablissement);
        },
        [](const Unit&) { return QStringLiteral("État rouvert : les heures sont de nouveau modifiables."); },
        [this] { ref().invalidate(etatVacationProvider); });
    co_return co_await std::move(execution);
}

// The result carries either a failure and no payments, or an empty failure with the payments
// collected. An absent contratIds stays distinct from an empty list and is passed on as such.
QCoro::Task<PaiementEtat> VacActionNotifier::payerEtat(std::optional<QStringList> contratIds, QString mode,
                                                       QString reference) {
    const auto repository = ref().read(vacatairesRepositoryProvider);
    const QString mois = moisCodeVacation(ref().read(moisVacationProvider));
    const std::optional<QString> etablissement = ref().read(etabVacationProvider);
    // _executer returns only the failure, so the payments come out through this vector, which the
    // message function fills while it has the result in hand. It is shared because that function
    // and this coroutine both hold it.
    auto crees = std::make_shared<std::vector<PaiementVacation>>();
    auto execution = _executer<std::vector<PaiementVacation>>(
        [repository, mois, etablissement, contratIds = std::move(contratIds), mode = std::move(mode),
         reference = std::move(reference)] {
            return repository->payerEtat(mois, contratIds, etablissement, mode, reference);
        },
        [crees](const std::vector<PaiementVacation>& paiements) {
            *crees = paiements;
            return messagePaiement(paiements);
        },
        [this] {
            ref().invalidate(etatVacationProvider);
            ref().invalidate(contratsListeProvider);
            // A payment can cover several contracts, so the receipts of every contract are
            // invalidated, not those of one id.
            ref().invalidate(quittancesContratProvider);
        });
    // After this wait only locals are used, so the rest is sound even if the notifier has gone.
    FailurePtr echec = co_await std::move(execution);
    if (echec)
        co_return PaiementEtat{std::move(echec), {}};
    co_return PaiementEtat{FailurePtr(), std::move(*crees)};
}

QCoro::Task<FailurePtr> VacActionNotifier::annulerPaiement(QString paiementId, QString motif) {
    const auto repository = ref().read(vacatairesRepositoryProvider);
    auto execution = _executer<PaiementVacation>(
        [repository, paiementId = std::move(paiementId), motif = std::move(motif)] {
            return repository->annulerPaiement(paiementId, motif);
        },
        [](const PaiementVacation& p) { return QStringLiteral("Quittance ") + p.numeroQuittance + QStringLiteral(" annulée."); },
        [this] {
            // Only the payment's id is known here, not its contract's, so the whole family is
            // invalidated.
            ref().invalidate(quittancesContratProvider);
            ref().invalidate(etatVacationProvider);
            ref().invalidate(contratsListeProvider);
        });
    co_return co_await std::move(execution);
}

} // namespace korvane::vacataires
