#pragma once

#include "features/bulletins/domain/entities/bulletins_keys.h"
#include "features/bulletins/domain/repositories/bulletins_repository.h"
#include "features/bulletins/domain/usecases/bulletins_usecases.h"
#include "framework/state/family.h"
#include "framework/state/provider.h"

#include <memory>

namespace korvane {

// Every provider lives as long as the scope. The repository queues nothing when
// syncQueueDaoProvider gives no queue, and is built afresh for each signed-in user (through the
// student repository it watches).
extern const state::Provider<std::shared_ptr<BulletinsRepository>> bulletinsRepositoryProvider;
extern const state::Provider<std::shared_ptr<ListerMatieresUseCase>> listerMatieresUseCaseProvider;
extern const state::Provider<std::shared_ptr<ListerPeriodesUseCase>> listerPeriodesUseCaseProvider;
extern const state::Provider<std::shared_ptr<ListerAffectationsClasseUseCase>>
    listerAffectationsClasseUseCaseProvider;
extern const state::Provider<std::shared_ptr<ListerNotesParAffectationUseCase>>
    listerNotesParAffectationUseCaseProvider;

// The assignments of a class and year, fetched once per scope: nothing invalidates them.
extern const state::Family<state::FutureProvider<Result<std::vector<MatiereClasse>>>, AffectationsClasseKey>
    affectationsClasseProvider;
// The grades of an assignment and period; a batch save invalidates it.
extern const state::Family<state::FutureProvider<Result<std::vector<Note>>>, NotesAffectationKey>
    notesParAffectationProvider;

} // namespace korvane
