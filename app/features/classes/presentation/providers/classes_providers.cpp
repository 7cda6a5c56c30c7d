/*
 * Wires the classes feature together: data sources feed the repository, the repository feeds the
 * use cases, and the use cases feed the lists, details and rosters that pages watch. Because each
 * step watches the one before it, a change of session user rebuilds the repository and everything
 * downstream of it. While the program loads, the file also registers what must happen to classes
 * and students once a synchronisation settles or refuses their changes. The detail provider also
 * works sideways: a class it has just read can make the lists read again.
 */
#include "features/classes/presentation/providers/classes_providers.h"

#include "core/auth/session_providers.h"
#include "core/core_providers.h"
#include "core/sync/settled_readers.h"
#include "core/utils/list_follows_record.h"
#include "features/classes/data/repositories/classe_refusal_descriptions.h"
#include "features/classes/data/repositories/classe_repository_impl.h"

namespace korvane {

namespace {

// Watched by both the repository and the class settlement below; it is visible in this file only,
// so other code reaches the service through the repository.
const state::Provider<std::shared_ptr<ClasseRemoteDataSource>>
    classeRemoteDataSourceProvider([](state::Ref& ref) -> std::shared_ptr<ClasseRemoteDataSource> {
        return std::make_shared<ClasseRemoteDataSourceImpl>(ref.watch(apiClientProvider));
    });

const state::Provider<std::shared_ptr<ClasseLocalDataSource>>
    classeLocalDataSourceProvider([](state::Ref& ref) -> std::shared_ptr<ClasseLocalDataSource> {
        return std::make_shared<ClasseLocalDataSourceImpl>(ref.watch(databaseProvider));
    });

// A refused change of a class, whichever road it took, goes back to the service's record.
const bool classeSettlementAdded = RecordSettlements::add(QStringLiteral("classe"), [](state::Ref& ref) {
    // The registrations here are constants whose initialisers run at load, before any scope
    // exists. Their functions therefore take the Ref when called and look up the providers only
    // then.
    return classeSettlement(ref.watch(classeRemoteDataSourceProvider),
                            ref.watch(classeLocalDataSourceProvider));
});
// What a synchronisation settled of it, the pages read again.
const bool classeReadersAdded =
    SettledReaders::add(QStringLiteral("classe"), [](state::Ref& ref, const QStringList& ids) {
        invalidateClassReaders(ref);
        // The settled ids are class ids, so just those details are read again; the details of
        // other classes stay as they are.
        for (const QString& id : ids)
            ref.invalidate(classeDetailProvider(id));
    });
// A student's change may be an assignment: the classes' head counts and rosters read again.
const bool eleveClassReadersAdded =
    SettledReaders::add(QStringLiteral("eleve"), [](state::Ref& ref, const QStringList&) {
        invalidateClassReaders(ref);
        // The settled ids name students and do not tell which classes they left or joined, so the
        // detail and roster families are invalidated whole rather than by key.
        ref.invalidate(classeDetailProvider);
        ref.invalidate(elevesDeClasseProvider);
        ref.invalidate(elevesSansClasseProvider);
    });
// Its author is shown it by the class's name.
const bool classeDecriteAdded = RefusalDescriptions::add(QStringLiteral("classe"), decrireClasseRefusee);

// Every field, where Classe's == compares ids.
bool memeClasse(const Classe& a, const Classe& b) {
    // Decides whether a list shows a class differently from a fresh read. If effectifActuel went
    // from 24 to 25 under the same id, == still holds but this is false. A field missing from this
    // comparison could change without making a list read again.
    return a.id == b.id && a.nom == b.nom && a.niveau == b.niveau && a.filiere == b.filiere &&
           a.anneeAcademique == b.anneeAcademique && a.etablissementId == b.etablissementId &&
           a.effectifMax == b.effectifMax && a.effectifActuel == b.effectifActuel && a.actif == b.actif;
}

// Builds the provider of one use case over the shared repository. The repository provider is
// defined further down, which is fine because the lambda looks at it only when the use case is
// first read.
template <typename UseCase> state::Provider<std::shared_ptr<UseCase>> useCase() {
    return state::Provider<std::shared_ptr<UseCase>>(
        [](state::Ref& ref) { return std::make_shared<UseCase>(ref.watch(classeRepositoryProvider)); });
}

} // namespace

const state::Provider<std::shared_ptr<ClasseRepository>>
    classeRepositoryProvider([](state::Ref& ref) -> std::shared_ptr<ClasseRepository> {
        // A new repository for each user, so that every list, record and family read again.
        ref.watch(sessionUserIdProvider);
        return std::make_shared<ClasseRepositoryImpl>(
            ref.watch(classeRemoteDataSourceProvider), ref.watch(classeLocalDataSourceProvider),
            ref.watch(connectivityServiceProvider), ref.watch(syncQueueDaoProvider),
            ref.watch(listWaitProvider), ref.watch(recordAccessProvider),
            ref.watch(recordSettlementsProvider));
    });

// These use cases hold the repository they were built with, so watching it matters: after a change
// of user they are made anew instead of calling the former user's repository.
const state::Provider<std::shared_ptr<ListerClassesUseCase>> listerClassesUseCaseProvider =
    useCase<ListerClassesUseCase>();
const state::Provider<std::shared_ptr<ObtenirClasseUseCase>> obtenirClasseUseCaseProvider =
    useCase<ObtenirClasseUseCase>();
const state::Provider<std::shared_ptr<CreerClasseUseCase>> creerClasseUseCaseProvider =
    useCase<CreerClasseUseCase>();
const state::Provider<std::shared_ptr<ModifierClasseUseCase>> modifierClasseUseCaseProvider =
    useCase<ModifierClasseUseCase>();
const state::Provider<std::shared_ptr<SupprimerClasseUseCase>> supprimerClasseUseCaseProvider =
    useCase<SupprimerClasseUseCase>();
const state::Provider<std::shared_ptr<AffecterElevesClasseUseCase>> affecterElevesClasseUseCaseProvider =
    useCase<AffecterElevesClasseUseCase>();
const state::Provider<std::shared_ptr<DesaffecterElevesClasseUseCase>>
    desaffecterElevesClasseUseCaseProvider = useCase<DesaffecterElevesClasseUseCase>();
const state::Provider<std::shared_ptr<ObtenirElevesDeClasseUseCase>> obtenirElevesDeClasseUseCaseProvider =
    useCase<ObtenirElevesDeClasseUseCase>();
const state::Provider<std::shared_ptr<ObtenirElevesSansClasseUseCase>>
    obtenirElevesSansClasseUseCaseProvider = useCase<ObtenirElevesSansClasseUseCase>();
const state::Provider<std::shared_ptr<ObtenirClassesUseCase>> obtenirClassesUseCaseProvider =
    useCase<ObtenirClassesUseCase>();

FiltreClasses FiltreClassesNotifier::build() {
    // Watched for its effect only: another user starts again from the empty filter instead of
    // inheriting the previous one.
    ref().watch(sessionUserIdProvider);
    return FiltreClasses();
}

const state::NotifierProvider<FiltreClassesNotifier> filtreClassesProvider;
const state::NotifierProvider<ClassChangesNotifier> classChangesProvider;

const state::FutureProvider<Result<std::vector<Classe>>>
    classesListeProvider([](state::Ref& ref) -> QCoro::Task<Result<std::vector<Classe>>> {
        // The local pointer stays in the coroutine's frame and keeps the use case alive until the
        // answer comes, even if its provider is rebuilt meanwhile. The other readers below do the
        // same.
        const auto cas = ref.watch(listerClassesUseCaseProvider);
        auto awaited1 = cas->call(FiltreClasses());
        co_return co_await std::move(awaited1);
    });

const state::FutureProvider<Result<std::vector<Classe>>>
    classesFiltreesProvider([](state::Ref& ref) -> QCoro::Task<Result<std::vector<Classe>>> {
        // Watching the filter runs this body again when the page sets a new one;
        // classesListeProvider passes a constant empty filter and is not disturbed.
        const FiltreClasses filtre = ref.watch(filtreClassesProvider);
        const auto cas = ref.watch(listerClassesUseCaseProvider);
        auto awaited = cas->call(filtre);
        co_return co_await std::move(awaited);
    });

const state::Family<state::FutureProvider<Result<Classe>>, QString>
    classeDetailProvider([](state::Ref& ref, const QString& id) -> QCoro::Task<Result<Classe>> {
        // A coroutine keeps a reference parameter as a reference, so the id is copied before the
        // first suspension, after which the caller's string may be gone.
        const QString classeId = id;
        const auto cas = ref.watch(obtenirClasseUseCaseProvider);
        // Taken before the await and tested first afterwards: once the provider is gone, ref must
        // not be used to reach the lists. The result is still returned in that case.
        const state::Lifeline vivant = ref.lifeline();
        auto awaited2 = cas->call(classeId);
        Result<Classe> lue = co_await std::move(awaited2);
        // The read kept what it got in the store: a list showing the class otherwise reads it there.
        if (vivant && lue.isSuccess())
            for (const auto& liste : {classesListeProvider, classesFiltreesProvider, classesProvider})
                rereadListShowingOtherwise(ref, liste, lue.value(), memeClasse);
        co_return lue;
    });

// Takes no filter, unlike the two lists above: the use case alone decides which classes come back.
const state::FutureProvider<Result<std::vector<Classe>>>
    classesProvider([](state::Ref& ref) -> QCoro::Task<Result<std::vector<Classe>>> {
        const auto cas = ref.watch(obtenirClassesUseCaseProvider);
        auto awaited5 = cas->call();
        co_return co_await std::move(awaited5);
    });

const state::Family<state::FutureProvider<Result<std::vector<Eleve>>>, QString>
    elevesDeClasseProvider([](state::Ref& ref, const QString& id) -> QCoro::Task<Result<std::vector<Eleve>>> {
        const QString classeId = id;
        const auto cas = ref.watch(obtenirElevesDeClasseUseCaseProvider);
        auto awaited3 = cas->call(classeId);
        co_return co_await std::move(awaited3);
    });

const state::Family<state::FutureProvider<Result<std::vector<Eleve>>>, QString> elevesSansClasseProvider(
    [](state::Ref& ref, const QString& id) -> QCoro::Task<Result<std::vector<Eleve>>> {
        const QString etablissementId = id;
        const auto cas = ref.watch(obtenirElevesSansClasseUseCaseProvider);
        auto awaited4 = cas->call(etablissementId);
        co_return co_await std::move(awaited4);
    });

} // namespace korvane
