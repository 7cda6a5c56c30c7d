#pragma once

#include "features/frais/data/datasources/frais_local_data_source.h"
#include "features/frais/data/datasources/frais_remote_data_source.h"
#include "features/frais/domain/entities/dossier_eleve_key.h"
#include "features/frais/domain/repositories/frais_repository.h"
#include "features/frais/domain/usecases/frais_use_cases.h"
#include "features/frais/domain/usecases/statut_paiement_use_cases.h"
#include "features/frais/presentation/providers/paiement_form_notifier.h"
#include "framework/state/family.h"
#include "framework/state/notifier.h"
#include "framework/state/provider.h"

#include <chrono>
#include <functional>
#include <memory>

namespace korvane {

// Every provider here lives as long as the scope.

// Internal to the fees providers; tests replace them.
extern const state::Provider<std::shared_ptr<FraisRemoteDataSource>> fraisRemoteDataSourceProvider;
extern const state::Provider<std::shared_ptr<FraisLocalDataSource>> fraisLocalDataSourceProvider;

// Over the two data sources, the connectivity service and the queue's DAO (which does not depend
// on the synchronisation scope: a payment taken before the dashboard opened is queued).
extern const state::Provider<std::shared_ptr<FraisRepository>> fraisRepositoryProvider;

extern const state::Provider<std::shared_ptr<ListerGrillesUseCase>> listerGrillesUseCaseProvider;
extern const state::Provider<std::shared_ptr<CreerOuModifierGrilleUseCase>>
    creerOuModifierGrilleUseCaseProvider;
extern const state::Provider<std::shared_ptr<EncaisserPaiementUseCase>> encaisserPaiementUseCaseProvider;
extern const state::Provider<std::shared_ptr<RechercherPaiementsUseCase>> rechercherPaiementsUseCaseProvider;
extern const state::Provider<std::shared_ptr<ObtenirDossierEleveUseCase>> obtenirDossierEleveUseCaseProvider;
extern const state::Provider<std::shared_ptr<AnnulerPaiementUseCase>> annulerPaiementUseCaseProvider;
extern const state::Provider<std::shared_ptr<ValiderPaiementUseCase>> validerPaiementUseCaseProvider;

// Arms a one-shot timer: `action` runs after `delai` unless the handle was dropped first.
using ArmerMinuteur =
    std::function<std::shared_ptr<void>(std::chrono::milliseconds delai, std::function<void()> action)>;
// A QTimer by default; tests fire their own.
extern const state::Provider<ArmerMinuteur> minuteurMinuitProvider;

// The current academic year label. A timer armed for the next local midnight works it out again
// and, when the label changed, rebuilds this provider and so everything watching the year.
extern const state::Provider<QString> anneeAcademiqueCouranteProvider;

// The active schedules of the current year; reloads when invalidated or when the year changes.
extern const state::FutureProvider<Result<std::vector<GrilleTarifaire>>> grillesListeProvider;

// The cash journal's filter: starts empty; `definir` replaces it.
class FiltrePaiementsNotifier : public state::Notifier<FiltrePaiements> {
public:
    FiltrePaiements build() override;
    void definir(FiltrePaiements filtre) { setState(std::move(filtre)); }
};
extern const state::NotifierProvider<FiltrePaiementsNotifier> filtrePaiementsProvider;

// The local payments matching the filter; follows the filter.
extern const state::FutureProvider<Result<std::vector<Paiement>>> paiementsListeProvider;

// One financial file per student and year.
extern const state::Family<state::FutureProvider<Result<DossierFinancier>>, DossierEleveKey>
    dossierFinancierProvider;

extern const state::NotifierProvider<PaiementFormNotifier> paiementFormProvider;

// After payments were refused and put back as the service holds them (a save's refusal, a
// synchronisation's): the journal and every student's file and account read again.
void invalidatePaymentReaders(state::Ref& ref);

// After fee schedules or their instalments changed (a synchronisation settled them): the schedule
// list and every student's file and account, which show the schedule, read again.
void invalidateScheduleReaders(state::Ref& ref);

} // namespace korvane
