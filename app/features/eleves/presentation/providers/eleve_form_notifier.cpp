#include "features/eleves/presentation/providers/eleve_form_notifier.h"

#include "core/utils/app_logger.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "framework/sql/sql_exception.h"

namespace korvane {

FieldErrors EleveFormState::fieldErrors() const {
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
    const QString id = eleve.id;
    Result<Eleve> resultat = fail(UnknownFailure::standard());
    try {
        if (modification) {
            auto cas = r.read(modifierEleveUseCaseProvider);
            resultat = co_await cas->call(std::move(eleve));
        } else {
            auto cas = r.read(inscrireEleveUseCaseProvider);
            resultat = co_await cas->call(std::move(eleve));
        }
    } catch (const sql::SqlException& e) {
        appLogger().e(QStringLiteral("Formulaire élève : erreur du stockage local"),
                      QString::fromUtf8(e.what()));
        resultat = fail(CacheFailure::standard());
    } catch (const std::exception& e) {
        appLogger().e(QStringLiteral("Formulaire élève : erreur inattendue"), QString::fromUtf8(e.what()));
        resultat = fail(UnknownFailure::standard());
    }
    if (!lifeline)
        co_return;
    if (resultat.isFailure()) {
        setState(EleveFormError{resultat.failure()});
        co_return;
    }
    ref().invalidate(elevesListeProvider);
    if (modification)
        ref().invalidate(eleveDetailProvider(id));
    setState(EleveFormSuccess{resultat.value()});
}

} // namespace korvane
