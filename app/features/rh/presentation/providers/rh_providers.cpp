/*
 * Wires the payroll screens to their repository: read providers for the lists, small notifiers for
 * the chosen month and establishment, and RhActionNotifier for the writes. Reads watch the
 * repository, which is rebuilt when the signed-in user changes, so the lists follow. Writes go
 * through _executer, which publishes RhSubmitting, awaits the request, invalidates the list
 * concerned and ends in RhSuccess, or returns the failure with the state back to RhIdle. Any code
 * that touches the notifier after a co_await must first test a lifeline taken before it, because
 * the notifier may be gone by then.
 */
#include "features/rh/presentation/providers/rh_providers.h"

#include "core/auth/session_providers.h"
#include "core/core_providers.h"
#include "core/utils/currency_formatter.h"
#include "framework/async/clock.h"

namespace korvane {

namespace {

const state::Provider<std::shared_ptr<RhRemoteDataSource>>
    _rhRemoteDsProvider([](state::Ref& ref) -> std::shared_ptr<RhRemoteDataSource> {
        return std::make_shared<RhRemoteDataSourceImpl>(ref.watch(apiClientProvider));
    });

} // namespace

const state::Provider<std::shared_ptr<RhRepository>> rhRepositoryProvider([](state::Ref& ref) {
    // A new repository for each user, so that every list of the former user is read again.
    ref.watch(sessionUserIdProvider);
    return std::make_shared<RhRepository>(ref.watch(_rhRemoteDsProvider));
});

const state::FutureProvider<Result<std::vector<Employe>>>
    employesListeProvider([](state::Ref& ref) -> QCoro::Task<Result<std::vector<Employe>>> {
        // The local pointer lives in the coroutine, so the repository stays alive until the answer
        // is back even if the provider has been rebuilt meanwhile.
        const auto repository = ref.watch(rhRepositoryProvider);
        auto appel = repository->listerEmployes();
        co_return co_await std::move(appel);
    });

// Watching the user id is what brings the month back to the current one for another user. On 17
// March 2026 it gives 1 March 2026; set() normalises to the first day too, so two dates of one
// month compare equal.
QDate MoisPaieNotifier::build() {
    ref().watch(sessionUserIdProvider);
    const QDate aujourdhui = async::clock().nowLocal().date();
    return QDate(aujourdhui.year(), aujourdhui.month(), 1);
}

const state::NotifierProvider<MoisPaieNotifier> moisPaieProvider;

const state::FutureProvider<Result<std::vector<FichePaie>>>
    fichesListeProvider([](state::Ref& ref) -> QCoro::Task<Result<std::vector<FichePaie>>> {
        const auto repository = ref.watch(rhRepositoryProvider);
        const QDate mois = ref.watch(moisPaieProvider);
        auto appel = repository->listerFiches(moisCode(mois), false);
        co_return co_await std::move(appel);
    });

const state::NotifierProvider<RhActionNotifier> rhActionProvider;

const state::FutureProvider<Result<std::vector<EtablissementLeger>>>
    etablissementsProvider([](state::Ref& ref) -> QCoro::Task<Result<std::vector<EtablissementLeger>>> {
        const auto repository = ref.watch(rhRepositoryProvider);
        auto appel = repository->listerEtablissements();
        co_return co_await std::move(appel);
    });

std::optional<QString> EtabPaieNotifier::build() {
    ref().watch(sessionUserIdProvider);
    return std::nullopt;
}

const state::NotifierProvider<EtabPaieNotifier> etabPaieProvider;

// An empty identifier counts as missing on both sides: a user value of "" with "E2" chosen gives
// "E2", and two empty ones give none.
std::optional<QString> etablissementCourant(const std::optional<QString>& etablissementUser,
                                            const std::optional<QString>& choisi) {
    if (etablissementUser && !etablissementUser->isEmpty())
        return etablissementUser;
    if (choisi && !choisi->isEmpty())
        return choisi;
    return std::nullopt;
}

// Zero padding keeps the code at seven characters for years of up to four digits: March 2026 gives
// "2026-03", not "2026-3".
QString moisCode(const QDate& mois) {
    return QStringLiteral("%1-%2")
        .arg(mois.year(), 4, 10, QLatin1Char('0'))
        .arg(mois.month(), 2, 10, QLatin1Char('0'));
}

// The generated count is always shown, even at zero; the other two parts appear only when they
// have something to tell. With 12 generated and nothing else the text is "12 fiche(s) générée(s)."
QString messageLot(const PayslipBatch& lot) {
    QStringList morceaux{QString::number(lot.generees) + QStringLiteral(" fiche(s) générée(s)")};
    if (lot.dejaFaites > 0)
        morceaux << QString::number(lot.dejaFaites) + QStringLiteral(" déjà faite(s)");
    if (!lot.sansContrat.isEmpty())
        morceaux << QStringLiteral("sans contrat : ") + lot.sansContrat.join(QStringLiteral(", "));
    return morceaux.join(QStringLiteral(" · ")) + QLatin1Char('.');
}

// The functions are taken by value because message and apres run after the wait, when references
// to the caller's temporaries could dangle; appel stays in the frame too, keeping its captures
// alive during the request. Callers name T explicitly, since it cannot be deduced from a lambda. A
// null result means no failure was received, including when the notifier went away before a
// successful answer.
template <typename T>
QCoro::Task<FailurePtr> RhActionNotifier::_executer(std::function<QCoro::Task<Result<T>>()> appel,
                                                    std::function<QString(const T&)> message,
                                                    std::function<void()> apres) {
    setState(RhSubmitting{});
    // Taken before the wait, while the notifier certainly exists; afterwards it is the only thing
    // that may be asked before using this.
    const auto vivant = lifeline();
    auto requete = appel();
    const Result<T> resultat = co_await std::move(requete);
    if (resultat.isFailure()) {
        if (vivant)
            setState(RhIdle{});
        co_return resultat.failure();
    }
    // Must come before apres and message: apres uses the notifier's ref, and setState needs the
    // notifier itself.
    if (!vivant)
        co_return FailurePtr();
    // Lists are invalidated before success is published, so whoever reacts to RhSuccess already
    // finds them due for reloading.
    apres();
    setState(RhSuccess{message(resultat.value())});
    co_return FailurePtr();
}

// The repository is read once and captured, so this write ends on the one it started with, even if
// another user signs in meanwhile.
QCoro::Task<FailurePtr> RhActionNotifier::creerEmploye(EmployePayload payload) {
    const auto repository = ref().read(rhRepositoryProvider);
    auto execution = _executer<Employe>(
        [repository, payload = std::move(payload)] { return repository->creerEmploye(payload); },
        [](const Employe& e) { return QStringLiteral("Employé créé : ") + e.matricule; },
        [this] { ref().invalidate(employesListeProvider); });
    co_return co_await std::move(execution);
}

QCoro::Task<FailurePtr> RhActionNotifier::modifierEmploye(QString id, EmployePayload payload) {
    const auto repository = ref().read(rhRepositoryProvider);
    auto execution = _executer<Employe>(
        [repository, id = std::move(id), payload = std::move(payload)] {
            return repository->modifierEmploye(id, payload);
        },
        [](const Employe& e) { return e.nomComplet() + QStringLiteral(" : fiche mise à jour."); },
        [this] { ref().invalidate(employesListeProvider); });
    co_return co_await std::move(execution);
}

// Two writes in a row: the optional contract, then the payslip, which is requested only if the
// contract was accepted. A refused contract gives its failure with contratCree false; a refused
// payslip after a new contract gives the failure with contratCree true, and the caller must then
// retry without the contract.
QCoro::Task<PreparationPaie> RhActionNotifier::preparerPaie(QString employeId, QString etablissementId,
                                                            QString moisPaie,
                                                            std::optional<CreateContratEmploiPayload> contrat,
                                                            SaisieMois saisie) {
    const auto repository = ref().read(rhRepositoryProvider);
    const auto vivant = lifeline();
    bool contratCree = false;
    if (contrat) {
        // _executer publishes this state only for the payslip, so the contract step has to do it
        // itself.
        setState(RhSubmitting{});
        auto ouverture = repository->creerContrat(std::move(*contrat));
        const Result<QString> cree = co_await std::move(ouverture);
        if (cree.isFailure()) {
            if (vivant)
                setState(RhIdle{});
            co_return PreparationPaie{cree.failure(), false};
        }
        contratCree = true;
        if (!vivant)
            co_return PreparationPaie{};
        // Done here rather than after the payslip: the contract exists from now on, so the staff
        // list must be reloaded even if the payslip is refused.
        ref().invalidate(employesListeProvider);
    }
    GenererFichePayload payload;
    payload.employeId = std::move(employeId);
    payload.moisPaie = std::move(moisPaie);
    payload.etablissementId = std::move(etablissementId);
    payload.saisie = std::move(saisie);
    auto execution = _executer<FichePaie>(
        [repository, payload = std::move(payload)] { return repository->genererFiche(payload); },
        [](const FichePaie& f) {
            return QStringLiteral("Fiche ") + f.numero + QStringLiteral(" — Net : ") +
                   CurrencyFormatter::format(f.netFcfa);
        },
        [this] { ref().invalidate(fichesListeProvider); });
    FailurePtr echec = co_await std::move(execution);
    co_return PreparationPaie{std::move(echec), contratCree};
}

QCoro::Task<FailurePtr> RhActionNotifier::genererPaieDuMois(QString etablissementId) {
    const auto repository = ref().read(rhRepositoryProvider);
    // The month is fixed when the action starts; choosing another one during the request does not
    // change what is generated.
    const QString mois = moisCode(ref().read(moisPaieProvider));
    auto execution = _executer<PayslipBatch>(
        [repository, mois, etablissementId = std::move(etablissementId)] {
            return repository->genererLot(mois, etablissementId);
        },
        messageLot, [this] { ref().invalidate(fichesListeProvider); });
    co_return co_await std::move(execution);
}

// On failure _executer first goes back to RhIdle, then this method publishes RhError, so listeners
// may see both in turn. On success echec is null and the RhSuccess already set is left in place.
QCoro::Task<> RhActionNotifier::verser(QString ficheId, QString modeVersement, QString reference) {
    const auto repository = ref().read(rhRepositoryProvider);
    const auto vivant = lifeline();
    auto execution = _executer<FichePaie>(
        [repository, ficheId = std::move(ficheId), modeVersement = std::move(modeVersement),
         reference = std::move(reference)] {
            return repository->verserFiche(ficheId, modeVersement, reference);
        },
        [](const FichePaie&) { return QStringLiteral("Fiche versée."); },
        [this] { ref().invalidate(fichesListeProvider); });
    const FailurePtr echec = co_await std::move(execution);
    if (echec && vivant)
        setState(RhError{echec});
}

QCoro::Task<> RhActionNotifier::annulerFiche(QString ficheId, QString motif) {
    const auto repository = ref().read(rhRepositoryProvider);
    // A lifeline of its own is needed: the one inside _executer ends with that call, and the state
    // is set again after it.
    const auto vivant = lifeline();
    auto execution = _executer<FichePaie>(
        [repository, ficheId = std::move(ficheId), motif = std::move(motif)] {
            return repository->annulerFiche(ficheId, motif);
        },
        [](const FichePaie&) { return QStringLiteral("Fiche annulée : vous pouvez la refaire."); },
        [this] { ref().invalidate(fichesListeProvider); });
    const FailurePtr echec = co_await std::move(execution);
    if (echec && vivant)
        setState(RhError{echec});
}

} // namespace korvane
