#pragma once

#include "core/database/daos/sync_queue_dao.h"
#include "core/network/connectivity_service.h"
#include "core/sync/record_settlement.h"
#include "core/utils/offline_first_repository.h"
#include "features/eleves/data/datasources/eleve_local_data_source.h"
#include "features/eleves/data/datasources/eleve_remote_data_source.h"
#include "features/eleves/domain/repositories/eleve_repository.h"

#include <chrono>
#include <memory>

namespace korvane {

// The student repository: searches read the local store and refresh it from the web service,
// single reads go to the web service first. An enrolment or an edit goes to the web service when
// online, and to the store with its queue entry when offline, behind a waiting change of the
// student, or when the service gave no answer worth keeping. A status change is written here
// first, with its queue entry (held while it is sent online). Without a queue nothing is queued
// and nothing is pruned.
//
// A refresh that outlives the search's wait goes on in the background and keeps the data
// sources alive by itself, so the repository may be destroyed under it.
class EleveRepositoryImpl final
    : public EleveRepository,
      public OfflineFirstRepository<EleveRemoteDataSource, EleveLocalDataSource, RecordFamily::eleves> {
public:
    static constexpr qint64 limiteRecherche = 1000;

    using OfflineFirstRepository::OfflineFirstRepository;

    QCoro::Task<Result<std::vector<Eleve>>> rechercher(FiltreEleves filtre) override;
    QCoro::Task<Result<Eleve>> obtenirParId(QString id) override;
    QCoro::Task<Result<Recorded<Eleve>>> inscrire(Eleve eleve) override;
    QCoro::Task<Result<Recorded<Eleve>>> modifier(Eleve eleve) override;
    QCoro::Task<Result<Recorded<Unit>>> archiver(QString id, StatutEleve statut) override;

private:
    QCoro::Task<Result<Recorded<Eleve>>> envoyer(Eleve eleve, bool creation);
};

// How a student goes back to the service's record after a refused change, on both roads
// (settleRefused): an enrolment refused leaves the store; a refused edit, status or class of a
// student the service holds brings its record again. A student with a later change on its way
// stays as the store holds it.
RecordSettlement eleveSettlement(std::shared_ptr<EleveRemoteDataSource> remote,
                                 std::shared_ptr<EleveLocalDataSource> local);
// How a refused parent's change goes back: the student's parents as the service holds them.
RecordSettlement parentSettlement(std::shared_ptr<EleveRemoteDataSource> remote,
                                  std::shared_ptr<EleveLocalDataSource> local);

} // namespace korvane
