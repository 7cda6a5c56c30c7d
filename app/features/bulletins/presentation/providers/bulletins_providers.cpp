/*
 * Connects the grades feature to the application's state: data sources feed one repository, the
 * repository feeds the use cases, and the asynchronous providers run those use cases for the
 * pages. While the program's globals are initialised, it also registers how refused records of
 * this feature are settled, which readers are refreshed after a synchronisation and how a refusal
 * is described. The providers refer to one another only inside their callbacks, so they may be
 * defined in any order here.
 */
#include "features/bulletins/presentation/providers/bulletins_providers.h"

#include "core/auth/session_providers.h"
#include "core/core_providers.h"
#include "core/sync/settled_readers.h"
#include "features/bulletins/data/repositories/bulletins_refusal_descriptions.h"
#include "features/bulletins/data/repositories/bulletins_repository_impl.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "features/frais/presentation/providers/frais_providers.h"

namespace korvane {

namespace {

// The two data sources are private to this unit; the rest of the application reaches them through
// the repository or the settlements below.
const state::Provider<std::shared_ptr<BulletinsRemoteDataSource>>
    _bulletinsRemoteDsProvider([](state::Ref& ref) -> std::shared_ptr<BulletinsRemoteDataSource> {
        return std::make_shared<BulletinsRemoteDataSourceImpl>(ref.watch(apiClientProvider));
    });

const state::Provider<std::shared_ptr<BulletinsLocalDataSource>>
    _bulletinsLocalDsProvider([](state::Ref& ref) -> std::shared_ptr<BulletinsLocalDataSource> {
        return std::make_shared<BulletinsLocalDataSourceImpl>(ref.watch(databaseProvider));
    });

// A refused grade, whichever road it took, goes back to the service's.
const bool noteSettlementAdded = RecordSettlements::add(QStringLiteral("note"), [](state::Ref& ref) {
    return noteSettlement(ref.watch(_bulletinsRemoteDsProvider), ref.watch(_bulletinsLocalDsProvider));
});

// These constants exist for their initialisers, which perform the registration. The text is the
// record type, and the same spelling is used for its settlement, its readers and its description;
// a new type that needs all three has to be added to each.
const bool matiereSettlementAdded = RecordSettlements::add(QStringLiteral("matiere"), [](state::Ref& ref) {
    return matiereSettlement(ref.watch(_bulletinsRemoteDsProvider), ref.watch(_bulletinsLocalDsProvider));
});
const bool periodeSettlementAdded = RecordSettlements::add(QStringLiteral("periode"), [](state::Ref& ref) {
    return periodeSettlement(ref.watch(_bulletinsRemoteDsProvider), ref.watch(_bulletinsLocalDsProvider));
});
// A class's subjects are only read by this client (a row of one comes from an earlier version):
// a refused one left nothing here to put back.
const bool matiereClasseSettlementAdded =
    RecordSettlements::add(QStringLiteral("matiereClasse"), [](state::Ref&) { return nothingToPutBack(); });
// What a synchronisation settled of them, the pages read again: the grade grid (which keeps what
// is typed there), the subject and period lists and pickers.
const bool noteReadersAdded = SettledReaders::add(QStringLiteral("note"), [](state::Ref& ref, const QStringList&) {
    // The cached results are dropped before the signal goes out, so a listener that reads them
    // again on the signal does not get the old ones.
    invalidateGradeReaders(ref);
    ref.read(gradeChangesProvider.notifier()).signal();
});
// The string list passed in is not used: the whole subject list is invalidated, whichever records
// were settled.
const bool matiereReadersAdded = SettledReaders::add(
    QStringLiteral("matiere"), [](state::Ref& ref, const QStringList&) { ref.invalidate(matieresListeProvider); });
const bool periodeReadersAdded = SettledReaders::add(
    QStringLiteral("periode"), [](state::Ref& ref, const QStringList&) { ref.invalidate(periodesListeProvider); });
// Their authors are shown them: a grade by its student, subject and period.
const bool noteDecriteAdded = RefusalDescriptions::add(QStringLiteral("note"), decrireNoteRefusee);
const bool matiereDecriteAdded = RefusalDescriptions::add(QStringLiteral("matiere"), decrireMatiereRefusee);
const bool periodeDecriteAdded = RefusalDescriptions::add(QStringLiteral("periode"), decrirePeriodeRefusee);

// Makes the provider of any use case whose constructor takes just the repository; one with further
// dependencies needs a provider of its own. The repository is watched when the provider runs,
// which is why its definition may come after this template.
template <typename UseCase> state::Provider<std::shared_ptr<UseCase>> useCase() {
    return state::Provider<std::shared_ptr<UseCase>>(
        [](state::Ref& ref) { return std::make_shared<UseCase>(ref.watch(bulletinsRepositoryProvider)); });
}

} // namespace

// The single meeting point of both data sources with connectivity, the synchronisation queue and
// the student and class repositories of other features. The arguments are positional and must keep
// the order of the constructor.
const state::Provider<std::shared_ptr<BulletinsRepository>>
    bulletinsRepositoryProvider([](state::Ref& ref) -> std::shared_ptr<BulletinsRepository> {
        return std::make_shared<BulletinsRepositoryImpl>(
            ref.watch(_bulletinsRemoteDsProvider), ref.watch(_bulletinsLocalDsProvider),
            ref.watch(connectivityServiceProvider), ref.watch(eleveRepositoryProvider),
            ref.watch(classeRepositoryProvider), ref.watch(syncQueueDaoProvider),
            ref.watch(recordAccessProvider), ref.watch(listWaitProvider));
    });

const state::Provider<std::shared_ptr<ListerMatieresUseCase>> listerMatieresUseCaseProvider =
    useCase<ListerMatieresUseCase>();
const state::Provider<std::shared_ptr<ListerPeriodesUseCase>> listerPeriodesUseCaseProvider =
    useCase<ListerPeriodesUseCase>();
const state::Provider<std::shared_ptr<ListerAffectationsClasseUseCase>>
    listerAffectationsClasseUseCaseProvider = useCase<ListerAffectationsClasseUseCase>();
const state::Provider<std::shared_ptr<ListerNotesParAffectationUseCase>>
    listerNotesParAffectationUseCaseProvider = useCase<ListerNotesParAffectationUseCase>();

// Reads the subjects assigned to a class for the year named in the key, which here comes from the
// caller and not from the current year.
const state::Family<state::FutureProvider<Result<std::vector<MatiereClasse>>>, AffectationsClasseKey>
    affectationsClasseProvider([](state::Ref& ref, const AffectationsClasseKey& key)
                                   -> QCoro::Task<Result<std::vector<MatiereClasse>>> {
        // A coroutine keeps only a reference to a reference parameter, so the key is copied into
        // the frame before the first suspension. The fields handed to the use case then stay alive
        // until the wait ends, and cas keeps the use case itself alive as long. The other keyed
        // providers below do the same.
        const AffectationsClasseKey cle = key;
        const auto cas = ref.watch(listerAffectationsClasseUseCaseProvider);
        auto lecture = cas->call(cle.classeId, cle.anneeAcademique);
        co_return co_await std::move(lecture);
    });

// Holds the grades of one assigned subject in one period, each pair being a separate entry.
const state::Family<state::FutureProvider<Result<std::vector<Note>>>, NotesAffectationKey>
    notesParAffectationProvider([](state::Ref& ref,
                                   const NotesAffectationKey& key) -> QCoro::Task<Result<std::vector<Note>>> {
        const NotesAffectationKey cle = key;
        const auto cas = ref.watch(listerNotesParAffectationUseCaseProvider);
        auto lecture = cas->call(cle.matiereClasseId, cle.periodeId);
        co_return co_await std::move(lecture);
    });

const state::Provider<std::shared_ptr<GenererBulletinUseCase>> genererBulletinUseCaseProvider =
    useCase<GenererBulletinUseCase>();
const state::Provider<std::shared_ptr<ClassementClasseUseCase>> classementClasseUseCaseProvider =
    useCase<ClassementClasseUseCase>();

// One report card per student and period. The use case's result is passed on as it is, so a
// failure reaches the page as a Result to be checked.
const state::Family<state::FutureProvider<Result<Bulletin>>, BulletinKey>
    bulletinProvider([](state::Ref& ref, const BulletinKey& key) -> QCoro::Task<Result<Bulletin>> {
        const BulletinKey cle = key;
        const auto cas = ref.watch(genererBulletinUseCaseProvider);
        auto calcul = cas->call(cle.eleveId, cle.periodeId);
        co_return co_await std::move(calcul);
    });

// Ranks a class for one period. The key type is shared with classGradesRefreshProvider, so a page
// can use the same key for both.
const state::Family<state::FutureProvider<Result<std::vector<RangEleve>>>, ClassementKey>
    classementClasseProvider([](state::Ref& ref,
                                const ClassementKey& key) -> QCoro::Task<Result<std::vector<RangEleve>>> {
        const ClassementKey cle = key;
        const auto cas = ref.watch(classementClasseUseCaseProvider);
        auto calcul = cas->call(cle.classeId, cle.periodeId);
        co_return co_await std::move(calcul);
    });

const state::Provider<std::shared_ptr<RefreshClassGradesUseCase>> refreshClassGradesUseCaseProvider =
    useCase<RefreshClassGradesUseCase>();

// Yields only success or failure, with no grades in it; a page that needs figures takes them from
// the other providers.
const state::Family<state::FutureProvider<Result<Unit>>, ClassementKey>
    classGradesRefreshProvider([](state::Ref& ref, const ClassementKey& key) -> QCoro::Task<Result<Unit>> {
        const ClassementKey cle = key;
        // The year is not part of the key: it is watched, so the same class and period are tied to
        // whichever year is current.
        const QString annee = ref.watch(anneeAcademiqueBulletinsProvider);
        const auto cas = ref.watch(refreshClassGradesUseCaseProvider);
        auto lecture = cas->call(cle.classeId, annee, cle.periodeId);
        co_return co_await std::move(lecture);
    });

// Gives this feature one place to take its year from; the period list and the class refresh both
// go through it.
const state::Provider<QString> anneeAcademiqueBulletinsProvider([](state::Ref& ref) {
    return ref.watch(anneeAcademiqueCouranteProvider);
});

// Lists the subjects, narrowed to those of the signed-in user's establishment. The user is watched
// before the wait, and nothing is taken from ref after it.
const state::FutureProvider<Result<std::vector<Matiere>>>
    matieresListeProvider([](state::Ref& ref) -> QCoro::Task<Result<std::vector<Matiere>>> {
        const std::optional<User> utilisateur = ref.watch(currentUserProvider);
        // No user and a user without an establishment both end up as an empty id.
        const QString etablissementId =
            utilisateur ? utilisateur->etablissementId.value_or(QString()) : QString();
        const auto cas = ref.watch(listerMatieresUseCaseProvider);
        auto lecture = cas->call();
        Result<std::vector<Matiere>> resultat = co_await std::move(lecture);
        // With no id to compare, or with a failure, the result is returned untouched. Testing for
        // failure here also guarantees that value() below is called on a success only.
        if (etablissementId.isEmpty() || resultat.isFailure())
            co_return resultat;
        // Keeps the order of the full list. If 2 of 5 subjects carry this id, those 2 are
        // returned; if none does, the result is a success with an empty list, not a failure.
        std::vector<Matiere> siennes;
        for (const Matiere& m : resultat.value())
            if (m.etablissementId == etablissementId)
                siennes.push_back(m);
        co_return Result<std::vector<Matiere>>::success(std::move(siennes));
    });

// Lists the periods of the current year, so a change of year concerns this list as well as the
// class refresh.
const state::FutureProvider<Result<std::vector<PeriodeEvaluation>>>
    periodesListeProvider([](state::Ref& ref) -> QCoro::Task<Result<std::vector<PeriodeEvaluation>>> {
        const QString annee = ref.watch(anneeAcademiqueBulletinsProvider);
        const auto cas = ref.watch(listerPeriodesUseCaseProvider);
        auto lecture = cas->call(annee);
        co_return co_await std::move(lecture);
    });

const state::Provider<std::shared_ptr<CreerOuModifierMatiereUseCase>> creerOuModifierMatiereUseCaseProvider =
    useCase<CreerOuModifierMatiereUseCase>();
const state::Provider<std::shared_ptr<CreerOuModifierPeriodeUseCase>> creerOuModifierPeriodeUseCaseProvider =
    useCase<CreerOuModifierPeriodeUseCase>();
const state::Provider<std::shared_ptr<EnregistrerNotesEnLotUseCase>> enregistrerNotesEnLotUseCaseProvider =
    useCase<EnregistrerNotesEnLotUseCase>();

const state::NotifierProvider<SaisieNotesNotifier> saisieNotesNotifierProvider;
// Used by the reader registered for "note" above, whose callback runs only after a
// synchronisation, well after this definition.
const state::NotifierProvider<GradeChangesNotifier> gradeChangesProvider;

// Drops everything computed from grades. Whole families are invalidated, not single keys, because
// one grade can change a student's average and with it the ranks of classmates. The subject and
// period lists are left alone, since a grade does not alter them. A new provider derived from
// grades has to be added here.
void invalidateGradeReaders(state::Ref& ref) {
    ref.invalidate(notesParAffectationProvider);
    ref.invalidate(bulletinProvider);
    ref.invalidate(classementClasseProvider);
    ref.invalidate(classGradesRefreshProvider);
}

} // namespace korvane
