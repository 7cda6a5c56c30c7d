#pragma once

#include "features/classes/domain/repositories/classe_repository.h"
#include "features/classes/domain/usecases/classes_usecases.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "framework/state/family.h"
#include "framework/state/notifier.h"
#include "framework/state/provider.h"

#include <memory>

namespace korvane {

// The class filter the class list page sets; starts empty. The class pickers of other features
// read the list it drives.
class FiltreClassesNotifier final : public state::Notifier<FiltreClasses> {
public:
    FiltreClasses build() override;
    void set(FiltreClasses filtre) { setState(std::move(filtre)); }
};

// Every provider lives as long as the scope.
extern const state::Provider<std::shared_ptr<ClasseRepository>> classeRepositoryProvider;
extern const state::Provider<std::shared_ptr<ListerClassesUseCase>> listerClassesUseCaseProvider;
extern const state::Provider<std::shared_ptr<ObtenirClasseUseCase>> obtenirClasseUseCaseProvider;
extern const state::Provider<std::shared_ptr<CreerClasseUseCase>> creerClasseUseCaseProvider;
extern const state::Provider<std::shared_ptr<ModifierClasseUseCase>> modifierClasseUseCaseProvider;
extern const state::Provider<std::shared_ptr<SupprimerClasseUseCase>> supprimerClasseUseCaseProvider;
extern const state::Provider<std::shared_ptr<AffecterElevesClasseUseCase>>
    affecterElevesClasseUseCaseProvider;
extern const state::Provider<std::shared_ptr<DesaffecterElevesClasseUseCase>>
    desaffecterElevesClasseUseCaseProvider;
extern const state::Provider<std::shared_ptr<ObtenirElevesDeClasseUseCase>>
    obtenirElevesDeClasseUseCaseProvider;
extern const state::Provider<std::shared_ptr<ObtenirElevesSansClasseUseCase>>
    obtenirElevesSansClasseUseCaseProvider;

extern const state::NotifierProvider<FiltreClassesNotifier> filtreClassesProvider;
// A repository failure is a value (a Result holding it); only an error the repository does not
// convert is the provider's error. An answer for a filter since replaced is dropped.
extern const state::FutureProvider<Result<std::vector<Classe>>> classesListeProvider;
extern const state::Family<state::FutureProvider<Result<Classe>>, QString> classeDetailProvider;
extern const state::Family<state::FutureProvider<Result<std::vector<Eleve>>>, QString> elevesDeClasseProvider;
// Keyed by establishment id.
extern const state::Family<state::FutureProvider<Result<std::vector<Eleve>>>, QString>
    elevesSansClasseProvider;

// After a class was created, changed or archived, or students assigned to it or removed from it:
// the class list and what the student pages read (the classes they name, each student's class)
// read again. `target` is a Ref or a ProviderScope.
template <typename Target> void invalidateClassReaders(Target& target) {
    target.invalidate(classesListeProvider);
    target.invalidate(classesProvider);
    target.invalidate(elevesListeProvider);
    target.invalidate(eleveDetailProvider);
}

} // namespace korvane
