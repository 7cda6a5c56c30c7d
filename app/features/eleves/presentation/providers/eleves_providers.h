#pragma once

#include "features/eleves/domain/repositories/eleve_repository.h"
#include "features/eleves/domain/usecases/eleves_usecases.h"
#include "framework/state/family.h"
#include "framework/state/notifier.h"
#include "framework/state/provider.h"

#include <memory>

namespace korvane {

// The student filter the list pages set; starts empty, and again for each signed-in user.
class FiltreElevesNotifier final : public state::Notifier<FiltreEleves> {
public:
    FiltreEleves build() override;
    void set(FiltreEleves filtre) { setState(std::move(filtre)); }
};

// Every provider lives as long as the scope. The repository queues nothing when
// syncQueueDaoProvider gives no queue.
extern const state::Provider<std::shared_ptr<EleveRepository>> eleveRepositoryProvider;
extern const state::Provider<std::shared_ptr<RechercherElevesUseCase>> rechercherElevesUseCaseProvider;
extern const state::Provider<std::shared_ptr<ObtenirEleveUseCase>> obtenirEleveUseCaseProvider;
extern const state::Provider<std::shared_ptr<InscrireEleveUseCase>> inscrireEleveUseCaseProvider;
extern const state::Provider<std::shared_ptr<ModifierEleveUseCase>> modifierEleveUseCaseProvider;
extern const state::Provider<std::shared_ptr<ArchiverEleveUseCase>> archiverEleveUseCaseProvider;

extern const state::NotifierProvider<FiltreElevesNotifier> filtreElevesProvider;
// A repository failure is a value (a Result holding it); only an error the repository does not
// convert is the provider's error. An answer for a filter since replaced is dropped. The list and
// the details read again after a change of classes (classChangesProvider).
extern const state::FutureProvider<Result<std::vector<Eleve>>> elevesListeProvider;
extern const state::Family<state::FutureProvider<Result<Eleve>>, QString> eleveDetailProvider;

// After students were saved, or refused and put back as the service holds them (a save's refusal,
// a synchronisation's): the list reads again, and so does the page of each of `ids`.
void invalidateStudentReaders(state::Ref& ref, const QStringList& ids);

} // namespace korvane
