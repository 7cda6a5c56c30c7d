#pragma once

#include "features/classes/domain/repositories/classe_repository.h"
#include "features/classes/domain/usecases/classes_usecases.h"
#include "framework/state/family.h"
#include "framework/state/notifier.h"
#include "framework/state/provider.h"

#include <memory>

namespace korvane {

// The class filter the class list page sets; starts empty. It narrows that page's list only.
class FiltreClassesNotifier final : public state::Notifier<FiltreClasses> {
public:
    FiltreClasses build() override;
    void set(FiltreClasses filtre) { setState(std::move(filtre)); }
};

// Counts the changes made from this scope to classes and to who is in them. What other modules
// show of a student's class listens to it and reads again.
class ClassChangesNotifier final : public state::Notifier<int> {
public:
    int build() override { return 0; }
    void signal() { setState(state() + 1); }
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
extern const state::Provider<std::shared_ptr<ObtenirClassesUseCase>> obtenirClassesUseCaseProvider;

extern const state::NotifierProvider<FiltreClassesNotifier> filtreClassesProvider;
extern const state::NotifierProvider<ClassChangesNotifier> classChangesProvider;
// A repository failure is a value (a Result holding it); only an error the repository does not
// convert is the provider's error.
// Every class, whatever the class list page's filter: the class pickers and names of other pages.
extern const state::FutureProvider<Result<std::vector<Classe>>> classesListeProvider;
// The class list page's own list, under filtreClassesProvider. An answer for a filter since
// replaced is dropped.
extern const state::FutureProvider<Result<std::vector<Classe>>> classesFiltreesProvider;
extern const state::Family<state::FutureProvider<Result<Classe>>, QString> classeDetailProvider;
// The active cached classes, refreshed: the student pages' class names and picker.
extern const state::FutureProvider<Result<std::vector<Classe>>> classesProvider;
extern const state::Family<state::FutureProvider<Result<std::vector<Eleve>>>, QString> elevesDeClasseProvider;
// Keyed by establishment id.
extern const state::Family<state::FutureProvider<Result<std::vector<Eleve>>>, QString>
    elevesSansClasseProvider;

// After a class was created, changed or archived, or students assigned to it or removed from it:
// the class lists read again, and so does what listens to classChangesProvider (each student's
// class). `target` is a Ref or a ProviderScope.
template <typename Target> void invalidateClassReaders(Target& target) {
    target.invalidate(classesListeProvider);
    target.invalidate(classesFiltreesProvider);
    target.invalidate(classesProvider);
    target.read(classChangesProvider.notifier()).signal();
}

} // namespace korvane
