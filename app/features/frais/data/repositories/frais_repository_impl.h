#pragma once

#include "core/database/daos/sync_queue_dao.h"
#include "core/network/connectivity_service.h"
#include "core/utils/offline_first_repository.h"
#include "features/frais/data/datasources/frais_local_data_source.h"
#include "features/frais/data/datasources/frais_remote_data_source.h"
#include "features/frais/domain/repositories/frais_repository.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace korvane {

// Schedules are read locally and refreshed in the background; a schedule change is stored
// locally, then sent when online and queued otherwise; a payment is stored locally, sent when
// online and queued when it cannot be sent; payments are searched locally; a financial file comes
// from the web service first and from the store otherwise. Without a queue nothing is queued.
class FraisRepositoryImpl final
    : public FraisRepository,
      public OfflineFirstRepository<FraisRemoteDataSource, FraisLocalDataSource, RecordFamily::frais> {
public:
    using OfflineFirstRepository::OfflineFirstRepository;

    QCoro::Task<Result<std::vector<GrilleTarifaire>>> listerGrilles(QString anneeAcademique,
                                                                    bool actif = true) override;
    QCoro::Task<Result<GrilleTarifaire>> creerGrille(GrilleTarifaire grille) override;
    QCoro::Task<Result<GrilleTarifaire>> modifierGrille(GrilleTarifaire grille) override;
    QCoro::Task<Result<Paiement>> enregistrerPaiement(Paiement paiement) override;
    QCoro::Task<Result<std::vector<Paiement>>> rechercherPaiements(FiltrePaiements filtre) override;
    QCoro::Task<Result<DossierFinancier>> obtenirDossierEleve(QString anneeAcademique,
                                                              QString eleveId) override;
    // The local row changes first. Online the request follows: a refusal puts the row back and
    // returns the mapped failure; no answer, a time-out or a passing error (401, 408, 429, 5xx)
    // queues the change. Offline, or behind a creation still queued, the change is queued at once.
    QCoro::Task<Result<Paiement>> annulerPaiement(QString annulePar, QString motif,
                                                  QString paiementId) override;
    QCoro::Task<Result<Paiement>> validerPaiement(QString paiementId, QString validePar) override;

private:
    QCoro::Task<Result<GrilleTarifaire>> enregistrerGrille(GrilleTarifaire grille, bool creation);
};

} // namespace korvane
