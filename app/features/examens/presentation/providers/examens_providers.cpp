/*
 * Wires the exams data to the interface: the repository, a future provider for each list, and the
 * notifier that runs the actions. The lists watch the repository provider, which itself watches
 * the signed-in user's id, so a change of user renews the whole chain. Actions read the repository
 * once and hold it through their call. On success they invalidate the lists they changed and then
 * publish ExamSuccess, provided the notifier is still alive.
 */
#include "features/examens/presentation/providers/examens_providers.h"

#include "core/auth/session_providers.h"
#include "core/core_providers.h"

namespace korvane {

namespace {

// The one place here that names the concrete data source; the repository sees only the interface
// type.
const state::Provider<std::shared_ptr<ExamensRemoteDataSource>>
    _examensRemoteDsProvider([](state::Ref& ref) -> std::shared_ptr<ExamensRemoteDataSource> {
        return std::make_shared<ExamensRemoteDataSourceImpl>(ref.watch(apiClientProvider));
    });

// Makes a list provider out of a repository method. T is deduced from the method's return type:
// &ExamensRepository::listerSalles gives a provider of SalleLegere lists.
template <typename T>
state::FutureProvider<Result<std::vector<T>>>
lookUp(QCoro::Task<Result<std::vector<T>>> (ExamensRepository::*lire)()) {
    return state::FutureProvider<Result<std::vector<T>>>(
        [lire](state::Ref& ref) -> QCoro::Task<Result<std::vector<T>>> {
            // The local shared_ptr keeps the repository alive until the answer, even if a change
            // of user has replaced it meanwhile. The captured lire is used before the wait only,
            // as captures live in the lambda and not in the coroutine's frame.
            const auto repository = ref.watch(examensRepositoryProvider);
            auto appel = ((*repository).*lire)();
            co_return co_await std::move(appel);
        });
}

} // namespace

const state::Provider<std::shared_ptr<ExamensRepository>> examensRepositoryProvider([](state::Ref& ref) {
    // A new repository for each user, so that every list of the former user is read again.
    ref.watch(sessionUserIdProvider);
    return std::make_shared<ExamensRepository>(ref.watch(_examensRemoteDsProvider));
});

// Invalidated by the page's refresh button and by each successful action of the notifier.
const state::FutureProvider<Result<std::vector<Examen>>> examensListeProvider =
    lookUp(&ExamensRepository::lister);
namespace examens {
// No action of the notifier invalidates this look-up or the four below.
const state::FutureProvider<Result<std::vector<EtablissementLeger>>> etablissementsProvider =
    lookUp(&ExamensRepository::listerEtablissements);
const state::FutureProvider<Result<std::vector<ClasseLegere>>> classesProvider =
    lookUp(&ExamensRepository::listerClasses);
const state::FutureProvider<Result<std::vector<MatiereLegere>>> matieresProvider =
    lookUp(&ExamensRepository::listerMatieres);
const state::FutureProvider<Result<std::vector<PeriodeLegere>>> periodesProvider =
    lookUp(&ExamensRepository::listerPeriodes);
const state::FutureProvider<Result<std::vector<SalleLegere>>> sallesProvider =
    lookUp(&ExamensRepository::listerSalles);
} // namespace examens

// One list for each exam, so a convocation run can invalidate its own exam's entry and leave the
// others.
const state::Family<state::FutureProvider<Result<std::vector<ConvocationExamen>>>, QString>
    convocationsProvider(
        [](state::Ref& ref, const QString& id) -> QCoro::Task<Result<std::vector<ConvocationExamen>>> {
            // Copied into the coroutine's frame, because the reference may not outlast a
            // suspension.
            const QString examenId = id;
            const auto repository = ref.watch(examensRepositoryProvider);
            auto appel = repository->listerConvocations(examenId);
            co_return co_await std::move(appel);
        });

const state::NotifierProvider<ExamActionNotifier> examActionProvider;

QString messageConvocations(const ConvocationRun& run) {
    // With generees 0, sansPlace 3 and total 12, the text is "Aucun nouvel élève : 12
    // convocation(s) déjà faite(s).", without the seats.
    if (run.generees == 0)
        return QStringLiteral("Aucun nouvel élève : %1 convocation(s) déjà faite(s).").arg(run.total);
    QString message = QStringLiteral("%1 élève(s) convoqué(s) (total %2)").arg(run.generees).arg(run.total);
    if (run.sansPlace > 0)
        message += QStringLiteral(" — %1 sans place : ajoutez une salle").arg(run.sansPlace);
    // The full stop comes last so that it closes the text with or without the part on missing
    // seats.
    return message + QLatin1Char('.');
}

// Common path of the three actions that report through the state. The functions are taken by value
// so that they live in the frame across the wait; message and apres are called on success only,
// and apres serves to invalidate further lists.
template <typename T>
QCoro::Task<> ExamActionNotifier::_executer(std::function<QCoro::Task<Result<T>>()> appel,
                                            std::function<QString(const T&)> message,
                                            std::function<void()> apres) {
    setState(ExamSubmitting{});
    // Taken before the wait, it tells afterwards whether the notifier still exists; setState and
    // ref() must not be reached otherwise.
    const auto vivant = lifeline();
    auto requete = appel();
    const Result<T> resultat = co_await std::move(requete);
    if (!vivant)
        co_return;
    if (resultat.isFailure()) {
        setState(ExamError{resultat.failure()});
        co_return;
    }
    // Invalidation precedes ExamSuccess, so whoever reacts to the success finds the lists already
    // marked for reloading.
    ref().invalidate(examensListeProvider);
    apres();
    setState(ExamSuccess{message(resultat.value())});
}

QCoro::Task<FailurePtr> ExamActionNotifier::creer(CreateExamenPayload payload) {
    setState(ExamSubmitting{});
    const auto vivant = lifeline();
    const auto repository = ref().read(examensRepositoryProvider);
    auto requete = repository->creer(std::move(payload));
    const Result<Examen> resultat = co_await std::move(requete);
    // The failure goes back to the caller even when the notifier is gone; only the change of state
    // depends on vivant.
    if (resultat.isFailure()) {
        if (vivant)
            setState(ExamIdle{});
        co_return resultat.failure();
    }
    if (!vivant)
        co_return FailurePtr();
    ref().invalidate(examensListeProvider);
    setState(ExamSuccess{QStringLiteral("Examen créé : ") + resultat.value().libelle});
    co_return FailurePtr();
}

// A cancellation is a change of status to "annule", not a deletion. The exams list is the only one
// it touches, hence the empty last function.
QCoro::Task<> ExamActionNotifier::annuler(QString id) {
    const auto repository = ref().read(examensRepositoryProvider);
    auto execution = _executer<Examen>(
        [repository, id = std::move(id)] { return repository->changerStatut(id, QStringLiteral("annule")); },
        [](const Examen&) { return QStringLiteral("Examen annulé."); }, [] {});
    co_await std::move(execution);
}

QCoro::Task<> ExamActionNotifier::publierNotes(QString id) {
    const auto repository = ref().read(examensRepositoryProvider);
    auto execution = _executer<Examen>([repository, id = std::move(id)] { return repository->publierNotes(id); },
                                       [](const Examen&) { return QStringLiteral("Notes publiées."); }, [] {});
    co_await std::move(execution);
}

QCoro::Task<> ExamActionNotifier::genererConvocations(QString id) {
    const auto repository = ref().read(examensRepositoryProvider);
    // id is copied into both functions, so it cannot be moved into the first. The last one
    // captures this, which holds because _executer calls it only after its vivant test.
    auto execution = _executer<ConvocationRun>(
        [repository, id] { return repository->genererConvocations(id); }, messageConvocations,
        [this, id] { ref().invalidate(convocationsProvider(id)); });
    co_await std::move(execution);
}

} // namespace korvane
