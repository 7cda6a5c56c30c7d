/*
 * Wires the fees feature together: data sources feed the repository, the repository feeds the use
 * cases, and the use cases feed the lists and files that pages read. Each link is a watch, so a
 * change at one level rebuilds what stands on it; a new user, for instance, gets a new repository
 * and then fresh reads. The current year is a provider too, kept right by a timer that re-arms at
 * local midnight. Settlements and refusal descriptions are registered apart from this chain, while
 * the program's statics are initialised.
 */
#include "features/frais/presentation/providers/frais_providers.h"

#include "core/auth/session_providers.h"
#include "core/core_providers.h"
#include "core/school_register/generation_echeances.h"
#include "core/utils/date_utils.h"
#include "features/frais/data/repositories/frais_refusal_descriptions.h"
#include "features/frais/data/repositories/frais_repository_impl.h"
#include "framework/async/clock.h"

#include <QTimer>

namespace korvane {

using state::Ref;

const state::Provider<std::shared_ptr<FraisRemoteDataSource>> fraisRemoteDataSourceProvider([](Ref& ref) {
    return std::shared_ptr<FraisRemoteDataSource>(
        std::make_shared<FraisRemoteDataSourceImpl>(ref.watch(apiClientProvider)));
});

const state::Provider<std::shared_ptr<FraisLocalDataSource>> fraisLocalDataSourceProvider([](Ref& ref) {
    return std::shared_ptr<FraisLocalDataSource>(
        std::make_shared<FraisLocalDataSourceImpl>(ref.watch(databaseProvider)));
});

namespace {

// A refused payment or schedule, whichever road it took, goes back to the service's record.
const bool paiementSettlementAdded = RecordSettlements::add(QStringLiteral("paiement"), [](Ref& ref) {
    // The bool exists only to make the registration run at start-up. Nothing is built then: the
    // data sources are looked up when the function is called with a Ref.
    return paiementSettlement(ref.watch(fraisRemoteDataSourceProvider), ref.watch(fraisLocalDataSourceProvider));
});
const bool grilleSettlementAdded = RecordSettlements::add(QStringLiteral("grille"), [](Ref& ref) {
    return grilleSettlement(ref.watch(fraisRemoteDataSourceProvider), ref.watch(fraisLocalDataSourceProvider));
});
// Their authors are shown them by receipt number, student and amount; a schedule by its class.
const bool paiementDecritAdded = RefusalDescriptions::add(QStringLiteral("paiement"), decrirePaiementRefuse);
const bool grilleDecriteAdded = RefusalDescriptions::add(QStringLiteral("grille"), decrireGrilleRefusee);
const bool generationDecriteAdded = RefusalDescriptions::add(entiteEcheancier, decrireGenerationRefusee);

} // namespace

const state::Provider<std::shared_ptr<FraisRepository>> fraisRepositoryProvider([](Ref& ref) {
    // A new repository for each user, so that every fee list and file read again.
    ref.watch(sessionUserIdProvider);
    return std::shared_ptr<FraisRepository>(std::make_shared<FraisRepositoryImpl>(
        ref.watch(fraisRemoteDataSourceProvider), ref.watch(fraisLocalDataSourceProvider),
        ref.watch(connectivityServiceProvider), ref.watch(syncQueueDaoProvider),
        FraisRepositoryImpl::defaultWait, ref.watch(recordAccessProvider)));
});

// A use case keeps the repository it was built with, so each one watches the provider instead of
// reading it once; otherwise it would go on serving the previous user's repository.
const state::Provider<std::shared_ptr<ListerGrillesUseCase>> listerGrillesUseCaseProvider([](Ref& ref) {
    return std::make_shared<ListerGrillesUseCase>(ref.watch(fraisRepositoryProvider));
});
const state::Provider<std::shared_ptr<CreerOuModifierGrilleUseCase>>
    creerOuModifierGrilleUseCaseProvider([](Ref& ref) {
        return std::make_shared<CreerOuModifierGrilleUseCase>(ref.watch(fraisRepositoryProvider));
    });
const state::Provider<std::shared_ptr<EncaisserPaiementUseCase>> encaisserPaiementUseCaseProvider(
    [](Ref& ref) { return std::make_shared<EncaisserPaiementUseCase>(ref.watch(fraisRepositoryProvider)); });
const state::Provider<std::shared_ptr<RechercherPaiementsUseCase>>
    rechercherPaiementsUseCaseProvider([](Ref& ref) {
        return std::make_shared<RechercherPaiementsUseCase>(ref.watch(fraisRepositoryProvider));
    });
const state::Provider<std::shared_ptr<ObtenirDossierEleveUseCase>>
    obtenirDossierEleveUseCaseProvider([](Ref& ref) {
        return std::make_shared<ObtenirDossierEleveUseCase>(ref.watch(fraisRepositoryProvider));
    });

const state::Provider<std::shared_ptr<AnnulerPaiementUseCase>> annulerPaiementUseCaseProvider([](Ref& ref) {
    return std::make_shared<AnnulerPaiementUseCase>(ref.watch(fraisRepositoryProvider));
});
const state::Provider<std::shared_ptr<ValiderPaiementUseCase>> validerPaiementUseCaseProvider([](Ref& ref) {
    return std::make_shared<ValiderPaiementUseCase>(ref.watch(fraisRepositoryProvider));
});

const state::Provider<ArmerMinuteur> minuteurMinuitProvider([](Ref&) -> ArmerMinuteur {
    // The returned handle owns the QTimer even as shared_ptr<void>. The timer is also the
    // connection's context, so dropping the handle destroys it and the action can no longer run.
    return [](std::chrono::milliseconds delai, std::function<void()> action) -> std::shared_ptr<void> {
        auto timer = std::make_shared<QTimer>();
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(action));
        timer->start(delai);
        return timer;
    };
});

namespace {

// Milliseconds from now to the next local midnight.
std::chrono::milliseconds jusquAMinuit() {
    const QDateTime maintenant = async::clock().nowLocal();
    // At 23:59:30 this gives 30000 ms. msecsTo counts elapsed time, so a day lengthened or
    // shortened by a clock change is measured correctly; the minimum of 1 keeps the delay
    // positive.
    const QDateTime minuit(maintenant.date().addDays(1), QTime(0, 0));
    return std::chrono::milliseconds(std::max<qint64>(1, maintenant.msecsTo(minuit)));
}

// Re-arms itself every midnight until the label changes, then rebuilds the provider.
void armerMinuit(Ref& ref, const std::shared_ptr<std::shared_ptr<void>>& poignee, const ArmerMinuteur& armer,
                 const QString& annee, const state::Lifeline& vivant) {
    // The action holds the slot weakly: a strong copy would close a cycle, slot to timer to action
    // to slot, and the timer would never be released.
    std::weak_ptr<std::shared_ptr<void>> faible = poignee;
    *poignee = armer(jusquAMinuit(), [&ref, faible, armer, annee, vivant] {
        const auto p = faible.lock();
        // ref is captured by reference, so it may be touched only once the lifeline shows that the
        // provider is still alive.
        if (!p || !vivant)
            return;
        // A timer that fires before midnight does no harm: the label is unchanged and the next
        // call arms for the time that remains.
        if (DateUtils::anneeAcademiqueCourante() != annee)
            ref.invalidateSelf();
        else
            armerMinuit(ref, p, armer, annee, vivant);
    });
}

} // namespace

const state::Provider<QString> anneeAcademiqueCouranteProvider([](Ref& ref) {
    const QString annee = DateUtils::anneeAcademiqueCourante();
    // A slot holding the timer's handle, so that each re-arming can replace the timer in place.
    auto poignee = std::make_shared<std::shared_ptr<void>>();
    armerMinuit(ref, poignee, ref.watch(minuteurMinuitProvider), annee, ref.lifeline());
    // This callback keeps the slot alive after the builder returns; without its copy the weak
    // pointer would find nothing at midnight. On a rebuild or disposal it drops the pending timer.
    ref.onDispose([poignee] { poignee->reset(); });
    return annee;
});

const state::FutureProvider<Result<std::vector<GrilleTarifaire>>>
    grillesListeProvider([](Ref& ref) -> QCoro::Task<Result<std::vector<GrilleTarifaire>>> {
        // Both watches come before the first suspension, so the dependencies are recorded at once
        // and ref is not used after the wait. The local useCase keeps the object alive until the
        // call ends.
        const QString annee = ref.watch(anneeAcademiqueCouranteProvider);
        const auto useCase = ref.watch(listerGrillesUseCaseProvider);
        auto awaited1 = useCase->call(ListerGrillesParams{.anneeAcademique = annee, .actif = true});
        co_return co_await std::move(awaited1);
    });

FiltrePaiements FiltrePaiementsNotifier::build() {
    // The default filter again for each user.
    ref().watch(sessionUserIdProvider);
    return FiltrePaiements::parDefaut();
}

const state::NotifierProvider<FiltrePaiementsNotifier> filtrePaiementsProvider;

const state::FutureProvider<Result<std::vector<Paiement>>>
    paiementsListeProvider([](Ref& ref) -> QCoro::Task<Result<std::vector<Paiement>>> {
        // The filter is watched, so replacing it through definir starts a new search without any
        // explicit invalidation.
        const FiltrePaiements filtre = ref.watch(filtrePaiementsProvider);
        const auto useCase = ref.watch(rechercherPaiementsUseCaseProvider);
        auto awaited2 = useCase->call(filtre);
        co_return co_await std::move(awaited2);
    });

const state::Family<state::FutureProvider<Result<DossierFinancier>>, DossierEleveKey>
    dossierFinancierProvider([](Ref& ref,
                                const DossierEleveKey& cle) -> QCoro::Task<Result<DossierFinancier>> {
        const auto useCase = ref.watch(obtenirDossierEleveUseCaseProvider);
        // The year comes from the key, not from the current-year provider, so a file opened for
        // one year stays on it when the year turns. Both fields are copied into the parameters
        // before the wait.
        auto awaited3 = useCase->call(
            ObtenirDossierEleveParams{.eleveId = cle.eleveId, .anneeAcademique = cle.anneeAcademique});
        co_return co_await std::move(awaited3);
    });

const state::NotifierProvider<PaiementFormNotifier> paiementFormProvider;

} // namespace korvane
