#pragma once

#include "core/database/daos/sync_queue_dao.h"
#include "core/network/connectivity_service.h"
#include "core/sync/record_settlement.h"
#include "core/utils/offline_first_repository.h"
#include "features/frais/data/datasources/frais_local_data_source.h"
#include "features/frais/data/datasources/frais_remote_data_source.h"
#include "features/frais/domain/repositories/frais_repository.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace korvane {

// Schedules are read locally and refreshed in the background; a payment search reads the store; a
// financial file comes from the web service first and from the store otherwise. Every write of a
// schedule or a payment (taken, cancelled, validated) goes through the one write path
// (core/sync/record_write.h): the store with its queue entry first, then the request when
// connected and no earlier change of the record waits. A read from the service never replaces a
// record with a change on its way. Without a queue nothing is queued.
class FraisRepositoryImpl final
    : public FraisRepository,
      public OfflineFirstRepository<FraisRemoteDataSource, FraisLocalDataSource, RecordFamily::frais> {
public:
    using OfflineFirstRepository::OfflineFirstRepository;

    QCoro::Task<Result<std::vector<GrilleTarifaire>>> listerGrilles(QString anneeAcademique,
                                                                    bool actif = true) override;
    QCoro::Task<Result<Recorded<GrilleTarifaire>>> creerGrille(GrilleTarifaire grille) override;
    QCoro::Task<Result<Recorded<GrilleTarifaire>>> modifierGrille(GrilleTarifaire grille) override;
    QCoro::Task<Result<Recorded<Paiement>>> enregistrerPaiement(Paiement paiement) override;
    QCoro::Task<Result<std::vector<Paiement>>> rechercherPaiements(FiltrePaiements filtre) override;
    QCoro::Task<Result<DossierFinancier>> obtenirDossierEleve(QString anneeAcademique,
                                                              QString eleveId) override;
    // The payment as the store holds it after the change.
    QCoro::Task<Result<Recorded<Paiement>>> annulerPaiement(QString annulePar, QString motif,
                                                            QString paiementId) override;
    QCoro::Task<Result<Recorded<Paiement>>> validerPaiement(QString paiementId, QString validePar) override;

private:
    QCoro::Task<Result<Recorded<GrilleTarifaire>>> enregistrerGrille(GrilleTarifaire grille, bool creation);
};

// How a payment and a fee schedule go back to the service's records after a refused change, on
// both roads (settleRefused): a payment taken or a schedule created that the service refused
// leaves the store; a refused validation, cancellation or edit brings the service's record again.
// A record with a later change on its way stays as the store holds it.
RecordSettlement paiementSettlement(std::shared_ptr<FraisRemoteDataSource> remote,
                                   std::shared_ptr<FraisLocalDataSource> local);
RecordSettlement grilleSettlement(std::shared_ptr<FraisRemoteDataSource> remote,
                                  std::shared_ptr<FraisLocalDataSource> local);

} // namespace korvane
