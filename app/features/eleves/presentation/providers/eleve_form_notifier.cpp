/*
 * Runs a submission of the student form from start to outcome. Both entry points share one
 * coroutine, which publishes the submitting state, awaits the use case for a new or a changed
 * student, and invalidates the readers of student data before it publishes success or error.
 */
#include "features/eleves/presentation/providers/eleve_form_notifier.h"

#include "core/utils/offline_first.h"
#include "features/eleves/presentation/providers/eleves_providers.h"

namespace korvane {

FieldErrors EleveFormState::fieldErrors() const {
    // Only an error state whose failure is a ValidationFailure can carry field errors; any other
    // state or failure gives an empty set.
    if (const auto* e = as<EleveFormError>())
        if (const auto* v = dynamic_cast<const ValidationFailure*>(e->failure.get()))
            return v->fieldErrors().value_or(FieldErrors{});
    return {};
}

const state::NotifierProvider<EleveFormNotifier> eleveFormProvider;

QCoro::Task<> EleveFormNotifier::inscrire(Eleve eleve) {
    return soumettre(std::move(eleve), false);
}

QCoro::Task<> EleveFormNotifier::modifier(Eleve eleve) {
    return soumettre(std::move(eleve), true);
}

QCoro::Task<> EleveFormNotifier::soumettre(Eleve eleve, bool modification) {
    setState(EleveFormSubmitting{});
    const auto lifeline = this->lifeline();
    state::Ref& r = ref();
    // Copied before eleve is moved into the use case, because the id is needed again after the
    // await.
    const QString id = eleve.id;
    // A store error raised on the way is a CacheFailure, anything else an UnknownFailure.
    const QString contexte = QStringLiteral("Formulaire élève : enregistrement échoué");
    Result<Recorded<Eleve>> resultat = fail(UnknownFailure::standard());
    if (modification) {
        auto cas = r.read(modifierEleveUseCaseProvider);
        auto envoi = localStep(cas->call(std::move(eleve)), contexte);
        resultat = co_await std::move(envoi);
    } else {
        auto cas = r.read(inscrireEleveUseCaseProvider);
        auto envoi = localStep(cas->call(std::move(eleve)), contexte);
        resultat = co_await std::move(envoi);
    }
    // The notifier may be gone by the time the await returns; ref() and setState() must not be
    // reached then.
    if (!lifeline)
        co_return;
    // Saved, or refused and put back as the service holds it: the pages read the student again.
    invalidateStudentReaders(ref(), modification ? QStringList{id} : QStringList{});
    if (resultat.isFailure()) {
        setState(EleveFormError{resultat.failure()});
        co_return;
    }
    setState(EleveFormSuccess{resultat.value().value, resultat.value().deferred, resultat.value().refusedPart,
                              resultat.value().partDeferred});
}

} // namespace korvane
