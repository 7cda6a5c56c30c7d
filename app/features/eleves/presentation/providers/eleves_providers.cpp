#include "features/eleves/presentation/providers/eleves_providers.h"

#include "core/auth/session_providers.h"
#include "core/core_providers.h"
#include "core/sync/settled_readers.h"
#include "core/utils/list_follows_record.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/eleves/data/repositories/eleve_refusal_descriptions.h"
#include "features/eleves/data/repositories/eleve_repository_impl.h"

#include <algorithm>

namespace korvane {

namespace {

const state::Provider<std::shared_ptr<EleveRemoteDataSource>>
    eleveRemoteDataSourceProvider([](state::Ref& ref) -> std::shared_ptr<EleveRemoteDataSource> {
        return std::make_shared<EleveRemoteDataSourceImpl>(ref.watch(apiClientProvider));
    });

const state::Provider<std::shared_ptr<EleveLocalDataSource>>
    eleveLocalDataSourceProvider([](state::Ref& ref) -> std::shared_ptr<EleveLocalDataSource> {
        return std::make_shared<EleveLocalDataSourceImpl>(ref.watch(databaseProvider));
    });

// A refused change of a student, whichever road it took, goes back to the service's record.
const bool eleveSettlementAdded = RecordSettlements::add(QStringLiteral("eleve"), [](state::Ref& ref) {
    return eleveSettlement(ref.watch(eleveRemoteDataSourceProvider), ref.watch(eleveLocalDataSourceProvider));
});
// A refused parent brings his student's record back, parents and links included.
const bool parentSettlementAdded = RecordSettlements::add(QStringLiteral("parent"), [](state::Ref& ref) {
    return parentSettlement(ref.watch(eleveRemoteDataSourceProvider), ref.watch(eleveLocalDataSourceProvider));
});
// What a synchronisation settled of them, the pages read again; a parent's student is not named,
// so every student's page does.
const bool eleveReadersAdded = SettledReaders::add(
    QStringLiteral("eleve"), [](state::Ref& ref, const QStringList& ids) { invalidateStudentReaders(ref, ids); });
const bool parentReadersAdded = SettledReaders::add(QStringLiteral("parent"), [](state::Ref& ref, const QStringList&) {
    invalidateStudentReaders(ref, {});
    ref.invalidate(eleveDetailProvider);
});
// Their authors are shown them by name.
const bool eleveDecritAdded = RefusalDescriptions::add(QStringLiteral("eleve"), decrireEleveRefuse);
const bool parentDecritAdded = RefusalDescriptions::add(QStringLiteral("parent"), decrireParentRefuse);

// A student's class changes with the classes: invalidated as the classes' readers are, rebuilt
// when next read or at once when watched.
void readAgainAfterClassChanges(state::Ref& ref) {
    ref.listen(classChangesProvider, [r = &ref](const int&) { r->invalidateSelf(); });
}

bool memeParent(const ParentEleve& a, const ParentEleve& b) {
    return a.id == b.id && a.nom == b.nom && a.prenoms == b.prenoms && a.lien == b.lien &&
           a.telephone == b.telephone && a.email == b.email && a.profession == b.profession &&
           a.adresse == b.adresse && a.numeroPiece == b.numeroPiece && a.estPrincipal == b.estPrincipal;
}

// Every field, where Eleve's == compares ids.
bool memeEleve(const Eleve& a, const Eleve& b) {
    return a.id == b.id && a.matricule == b.matricule && a.nom == b.nom && a.prenoms == b.prenoms &&
           a.dateNaissance == b.dateNaissance && a.sexe == b.sexe && a.lieuNaissance == b.lieuNaissance &&
           a.nationalite == b.nationalite && a.etablissementId == b.etablissementId && a.classeId == b.classeId &&
           a.statut == b.statut && a.dateInscription == b.dateInscription &&
           a.parentPrincipalId == b.parentPrincipalId && a.photoUrl == b.photoUrl &&
           a.observations == b.observations &&
           std::equal(a.parents.begin(), a.parents.end(), b.parents.begin(), b.parents.end(), memeParent);
}

template <typename UseCase> state::Provider<std::shared_ptr<UseCase>> useCase() {
    return state::Provider<std::shared_ptr<UseCase>>(
        [](state::Ref& ref) { return std::make_shared<UseCase>(ref.watch(eleveRepositoryProvider)); });
}

} // namespace

const state::Provider<std::shared_ptr<EleveRepository>>
    eleveRepositoryProvider([](state::Ref& ref) -> std::shared_ptr<EleveRepository> {
        // A new repository for each user, so that every list, record and family read again.
        ref.watch(sessionUserIdProvider);
        return std::make_shared<EleveRepositoryImpl>(
            ref.watch(eleveRemoteDataSourceProvider), ref.watch(eleveLocalDataSourceProvider),
            ref.watch(connectivityServiceProvider), ref.watch(syncQueueDaoProvider),
            ref.watch(listWaitProvider), ref.watch(recordAccessProvider),
            // A refused parent goes back by the parents' registered settlement.
            ref.watch(recordSettlementsProvider));
    });

const state::Provider<std::shared_ptr<RechercherElevesUseCase>> rechercherElevesUseCaseProvider =
    useCase<RechercherElevesUseCase>();
const state::Provider<std::shared_ptr<ObtenirEleveUseCase>> obtenirEleveUseCaseProvider =
    useCase<ObtenirEleveUseCase>();
const state::Provider<std::shared_ptr<InscrireEleveUseCase>> inscrireEleveUseCaseProvider =
    useCase<InscrireEleveUseCase>();
const state::Provider<std::shared_ptr<ModifierEleveUseCase>> modifierEleveUseCaseProvider =
    useCase<ModifierEleveUseCase>();
const state::Provider<std::shared_ptr<ArchiverEleveUseCase>> archiverEleveUseCaseProvider =
    useCase<ArchiverEleveUseCase>();

FiltreEleves FiltreElevesNotifier::build() {
    // Empty again for each user: one account never sees another's search text.
    ref().watch(sessionUserIdProvider);
    return FiltreEleves();
}

const state::NotifierProvider<FiltreElevesNotifier> filtreElevesProvider;

const state::FutureProvider<Result<std::vector<Eleve>>>
    elevesListeProvider([](state::Ref& ref) -> QCoro::Task<Result<std::vector<Eleve>>> {
        readAgainAfterClassChanges(ref);
        const FiltreEleves filtre = ref.watch(filtreElevesProvider);
        const auto cas = ref.watch(rechercherElevesUseCaseProvider);
        auto awaited1 = cas->call(filtre);
        co_return co_await std::move(awaited1);
    });

const state::Family<state::FutureProvider<Result<Eleve>>, QString> eleveDetailProvider(
    [](state::Ref& ref, const QString& id) -> QCoro::Task<Result<Eleve>> {
        readAgainAfterClassChanges(ref);
        const QString eleveId = id;
        const auto cas = ref.watch(obtenirEleveUseCaseProvider);
        const state::Lifeline vivant = ref.lifeline();
        auto awaited3 = cas->call(eleveId);
        Result<Eleve> lu = co_await std::move(awaited3);
        // The read kept what it got in the store: a list showing the student otherwise reads it there.
        if (vivant && lu.isSuccess())
            rereadListShowingOtherwise(ref, elevesListeProvider, lu.value(), memeEleve);
        co_return lu;
    },
    // Each opening of a student's page reads again: what the store holds may have changed since,
    // a refused change put back or a later one settled.
    state::Lifetime::AutoDispose);

void invalidateStudentReaders(state::Ref& ref, const QStringList& ids) {
    ref.invalidate(elevesListeProvider);
    for (const QString& id : ids)
        ref.invalidate(eleveDetailProvider(id));
}

} // namespace korvane
