#pragma once

#include "core/errors/result.h"
#include "features/etablissements/data/datasources/etablissements_remote_data_source.h"
#include "features/etablissements/data/repositories/etablissements_repository.h"
#include "features/etablissements/presentation/providers/etab_action_state.h"
#include "framework/state/provider.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace korvane {

extern const state::Provider<std::shared_ptr<EtablissementsRemoteDataSource>>
    etablissementsRemoteDataSourceProvider;
extern const state::Provider<std::shared_ptr<EtablissementsRepository>> etablissementsRepositoryProvider;

// The establishments the signed-in user may read, for the establishments page and every
// establishment picker. Kept until invalidated.
extern const state::FutureProvider<Result<std::vector<Etablissement>>> etablissementsListeProvider;

// Creates and modifies establishments for the establishments page and its dialogs.
//
//   async::fireAndForget(scope.read(etabActionProvider.notifier()).creer(payload));
class EtabActionNotifier : public state::Notifier<EtabActionState> {
public:
    EtabActionState build() override { return EtabIdle{}; }

    // EtabSubmitting, then EtabError, or EtabSuccess "Établissement créé : <nom>" published
    // after the list was invalidated.
    QCoro::Task<> creer(CreateEtablissementPayload payload);
    // EtabSubmitting, then back to EtabIdle with the failure returned, or EtabSuccess
    // "Établissement enregistré : <nom>" after the list and the current header were
    // invalidated (null returned).
    QCoro::Task<FailurePtr> modifier(QString id, ModifierEtablissementPayload payload);
    void reset() { setState(EtabIdle{}); }
};

inline const state::NotifierProvider<EtabActionNotifier> etabActionProvider;

} // namespace korvane
