/*
 * Runs four user actions on classes (create, change, assign students, remove students) and
 * publishes their progress as notifier state. An action sets the busy state, reads its use case,
 * starts the call and hands the running task to its notifier's conclure, which awaits it and sets
 * the success or error state. Both notifiers make the class lists read again; ClasseFormNotifier
 * does so after a refusal too.
 */
#include "features/classes/presentation/providers/classes_action_notifiers.h"

#include "features/classes/presentation/providers/classes_providers.h"

namespace korvane {

const state::NotifierProvider<ClasseFormNotifier> classeFormProvider;
const state::NotifierProvider<AffectationNotifier> affectationProvider;

QCoro::Task<> ClasseFormNotifier::creer(Classe classe) {
    setState(ClasseFormSubmitting{});
    const auto cas = ref().read(creerClasseUseCaseProvider);
    auto appel = cas->call(std::move(classe));
    return conclure(std::move(appel), cas, std::nullopt);
}

QCoro::Task<> ClasseFormNotifier::modifier(Classe classe, bool changeActif) {
    setState(ClasseFormSubmitting{});
    const auto cas = ref().read(modifierClasseUseCaseProvider);
    // Copied before classe is moved into the parameters; conclure needs the id to refresh that
    // class's detail.
    const QString id = classe.id;
    auto appel = cas->call(ModifierClasseParams{std::move(classe), changeActif});
    return conclure(std::move(appel), cas, id);
}

QCoro::Task<> ClasseFormNotifier::conclure(QCoro::Task<Result<Recorded<Classe>>> appel,
                                           std::shared_ptr<const void> cas, std::optional<QString> modifiee) {
    // Taken before the await: the notifier may be gone when the answer comes, and then neither
    // ref() nor setState may be touched.
    const auto vivant = lifeline();
    const Result<Recorded<Classe>> resultat = co_await std::move(appel);
    cas.reset();
    if (!vivant)
        co_return;
    // Saved, or refused and put back as the service holds it: the pages read the classes again.
    invalidateClassReaders(ref());
    if (resultat.isFailure()) {
        setState(ClasseFormError{resultat.failure()});
        co_return;
    }
    // A creation passes nullopt and so leaves the detail family alone.
    if (modifiee)
        ref().invalidate(classeDetailProvider(*modifiee));
    setState(ClasseFormSuccess{resultat.value().value, resultat.value().deferred});
}

void AffectationNotifier::invaliderApresSucces(const QString& classeId) {
    ref().invalidate(elevesDeClasseProvider(classeId));
    ref().invalidate(classeDetailProvider(classeId));
    // Only the class id is known here, not the establishment id that keys this family, so the
    // whole family is invalidated.
    ref().invalidate(elevesSansClasseProvider);
    invalidateClassReaders(ref());
}

QCoro::Task<> AffectationNotifier::affecter(QString classeId, QStringList eleveIds) {
    setState(AffectationEnCours{});
    const auto cas = ref().read(affecterElevesClasseUseCaseProvider);
    // Counted before the list is moved away: three ids sent give nombre 3 in the success state.
    const int nombre = int(eleveIds.size());
    auto appel = cas->call(AffecterElevesParams{classeId, std::move(eleveIds)});
    return conclure(std::move(appel), cas, std::move(classeId), nombre, false);
}

QCoro::Task<> AffectationNotifier::desaffecter(QString classeId, QStringList eleveIds) {
    setState(AffectationEnCours{});
    const auto cas = ref().read(desaffecterElevesClasseUseCaseProvider);
    const int nombre = int(eleveIds.size());
    auto appel = cas->call(DesaffecterElevesParams{classeId, std::move(eleveIds)});
    return conclure(std::move(appel), cas, std::move(classeId), nombre, true);
}

QCoro::Task<> AffectationNotifier::conclure(QCoro::Task<Result<Recorded<Unit>>> appel,
                                            std::shared_ptr<const void> cas, QString classeId, int nombre,
                                            bool retrait) {
    const auto vivant = lifeline();
    const Result<Recorded<Unit>> resultat = co_await std::move(appel);
    cas.reset();
    if (!vivant)
        co_return;
    if (resultat.isFailure()) {
        setState(AffectationErreur{resultat.failure()});
        co_return;
    }
    // The readers are invalidated before the success is published, so that whoever reacts to the
    // new state does not find the old lists still standing.
    invaliderApresSucces(classeId);
    setState(AffectationSucces{nombre, resultat.value().deferred, retrait});
}

} // namespace korvane
