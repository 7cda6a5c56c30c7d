#pragma once

#include "features/bulletins/domain/entities/bulletins_keys.h"
#include "features/bulletins/domain/repositories/bulletins_repository.h"
#include "features/bulletins/domain/usecases/bulletins_usecases.h"
#include "features/bulletins/domain/usecases/matieres_usecases.h"
#include "features/bulletins/domain/usecases/notes_usecases.h"
#include "features/bulletins/domain/usecases/periodes_usecases.h"
#include "features/bulletins/presentation/providers/saisie_notes_notifier.h"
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

extern const state::Provider<std::shared_ptr<GenererBulletinUseCase>> genererBulletinUseCaseProvider;
extern const state::Provider<std::shared_ptr<ClassementClasseUseCase>> classementClasseUseCaseProvider;
// Computed once per key and kept, watched or not, until a batch save of grades invalidates the
// whole family.
extern const state::Family<state::FutureProvider<Result<Bulletin>>, BulletinKey> bulletinProvider;
extern const state::Family<state::FutureProvider<Result<std::vector<RangEleve>>>, ClassementKey>
    classementClasseProvider;
// A class's subjects, assignments of the current year and their grades of the period brought
// into the store once per key, before its report cards are computed from the store; a batch
// save of grades invalidates the family with the cards.
extern const state::Provider<std::shared_ptr<RefreshClassGradesUseCase>> refreshClassGradesUseCaseProvider;
extern const state::Family<state::FutureProvider<Result<Unit>>, ClassementKey> classGradesRefreshProvider;

// The current academic year of the grades pages ("2025-2026"), the fees' own: it turns at the
// local midnight that starts September without a restart.
extern const state::Provider<QString> anneeAcademiqueBulletinsProvider;

// The subjects of the signed-in user's establishment, or every subject for a user without one.
extern const state::FutureProvider<Result<std::vector<Matiere>>> matieresListeProvider;
// The periods of the grades' current academic year.
extern const state::FutureProvider<Result<std::vector<PeriodeEvaluation>>> periodesListeProvider;
extern const state::Provider<std::shared_ptr<CreerOuModifierMatiereUseCase>> creerOuModifierMatiereUseCaseProvider;
extern const state::Provider<std::shared_ptr<CreerOuModifierPeriodeUseCase>> creerOuModifierPeriodeUseCaseProvider;
extern const state::Provider<std::shared_ptr<EnregistrerNotesEnLotUseCase>> enregistrerNotesEnLotUseCaseProvider;
// Kept for the scope: its state outlives the grade entry page.
extern const state::NotifierProvider<SaisieNotesNotifier> saisieNotesNotifierProvider;

// Counts the grades a synchronisation run settled (taken, refused and put back): a page that
// reads its grades itself (the grade grid) listens to it and reads again.
class GradeChangesNotifier final : public state::Notifier<int> {
public:
    int build() override { return 0; }
    void signal() { setState(state() + 1); }
};
extern const state::NotifierProvider<GradeChangesNotifier> gradeChangesProvider;

// After grades were saved, or settled by a run: every grade list, report card and ranking reads
// again.
void invalidateGradeReaders(state::Ref& ref);

} // namespace korvane
