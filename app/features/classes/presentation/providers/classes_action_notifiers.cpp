#include "features/classes/presentation/providers/classes_action_notifiers.h"

#include "features/classes/presentation/providers/classes_providers.h"

namespace korvane {

const state::NotifierProvider<ClasseFormNotifier> classeFormProvider;
const state::NotifierProvider<AffectationNotifier> affectationProvider;

QCoro::Task<> ClasseFormNotifier::creer(Classe classe) {
    setState(ClasseFormSubmitting{});
    const auto cas = ref().read(creerClasseUseCaseProvider);
    const auto vivant = lifeline();
    // Awaited from a named task: GCC mishandles temporaries inside co_await.
    auto appel = cas->call(std::move(classe));
    const Result<Classe> resultat = co_await std::move(appel);
    if (!vivant)
        co_return;
    if (resultat.isFailure()) {
        setState(ClasseFormError{resultat.failure()});
        co_return;
    }
    invalidateClassReaders(ref());
    setState(ClasseFormSuccess{resultat.value()});
}

QCoro::Task<> ClasseFormNotifier::modifier(Classe classe) {
    setState(ClasseFormSubmitting{});
    const auto cas = ref().read(modifierClasseUseCaseProvider);
    const QString id = classe.id;
    const auto vivant = lifeline();
    // Awaited from a named task: GCC mishandles temporaries inside co_await.
    auto appel = cas->call(std::move(classe));
    const Result<Classe> resultat = co_await std::move(appel);
    if (!vivant)
        co_return;
    if (resultat.isFailure()) {
        setState(ClasseFormError{resultat.failure()});
        co_return;
    }
    invalidateClassReaders(ref());
    ref().invalidate(classeDetailProvider(id));
    setState(ClasseFormSuccess{resultat.value()});
}

void AffectationNotifier::invaliderApresSucces(const QString& classeId) {
    ref().invalidate(elevesDeClasseProvider(classeId));
    ref().invalidate(classeDetailProvider(classeId));
    ref().invalidate(elevesSansClasseProvider);
    invalidateClassReaders(ref());
}

QCoro::Task<> AffectationNotifier::affecter(QString classeId, QStringList eleveIds) {
    setState(AffectationEnCours{});
    const auto cas = ref().read(affecterElevesClasseUseCaseProvider);
    const int nombre = int(eleveIds.size());
    const auto vivant = lifeline();
    auto appel = cas->call(AffecterElevesParams{classeId, std::move(eleveIds)});
    const Result<Unit> resultat = co_await std::move(appel);
    if (!vivant)
        co_return;
    if (resultat.isFailure()) {
        setState(AffectationErreur{resultat.failure()});
        co_return;
    }
    invaliderApresSucces(classeId);
    setState(AffectationSucces{nombre});
}

QCoro::Task<> AffectationNotifier::desaffecter(QString classeId, QStringList eleveIds) {
    setState(AffectationEnCours{});
    const auto cas = ref().read(desaffecterElevesClasseUseCaseProvider);
    const int nombre = int(eleveIds.size());
    const auto vivant = lifeline();
    auto appel = cas->call(DesaffecterElevesParams{classeId, std::move(eleveIds)});
    const Result<Unit> resultat = co_await std::move(appel);
    if (!vivant)
        co_return;
    if (resultat.isFailure()) {
        setState(AffectationErreur{resultat.failure()});
        co_return;
    }
    invaliderApresSucces(classeId);
    setState(AffectationSucces{nombre});
}

} // namespace korvane
