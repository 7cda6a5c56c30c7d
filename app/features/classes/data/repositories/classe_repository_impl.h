#pragma once

#include "core/database/daos/sync_queue_dao.h"
#include "core/network/connectivity_service.h"
#include "core/sync/record_settlement.h"
#include "core/utils/offline_first_repository.h"
#include "features/classes/data/datasources/classe_local_data_source.h"
#include "features/classes/data/datasources/classe_remote_data_source.h"
#include "features/classes/domain/repositories/classe_repository.h"

#include <chrono>
#include <map>
#include <memory>

namespace korvane {

// The class repository: lists read the local store and refresh it from the web service,
// pruning what the service no longer returns (except classes with a change on its way), and never
// over a class or student whose change waits; one class is read locally first. Creations, edits,
// archiving and the assignment of students are written through the one write path (writeRecords):
// the store and the queue first, then the service when it can be asked now.
class ClasseRepositoryImpl final
    : public ClasseRepository,
      public OfflineFirstRepository<ClasseRemoteDataSource, ClasseLocalDataSource, RecordFamily::classes> {
public:
    using OfflineFirstRepository::OfflineFirstRepository;

    QCoro::Task<Result<std::vector<Classe>>> rechercher(FiltreClasses filtre) override;
    QCoro::Task<Result<Classe>> obtenirParId(QString id) override;
    QCoro::Task<Result<Recorded<Classe>>> creer(Classe classe) override;
    QCoro::Task<Result<Recorded<Classe>>> modifier(Classe classe, bool changeActif) override;
    QCoro::Task<Result<Recorded<Unit>>> supprimer(QString id, bool forcer) override;
    QCoro::Task<Result<Recorded<Unit>>> affecterEleves(QString classeId, QStringList eleveIds) override;
    QCoro::Task<Result<Recorded<Unit>>> desaffecterEleves(QString classeId, QStringList eleveIds) override;
    QCoro::Task<Result<std::vector<Eleve>>> obtenirElevesDeClasse(QString classeId) override;
    QCoro::Task<Result<std::vector<Eleve>>> obtenirElevesSansClasse(QString etablissementId) override;
    QCoro::Task<Result<std::vector<Classe>>> obtenirClasses() override;
    QCoro::Task<Result<Classe>> creerClasse(QString anneeAcademique, QString etablissementId, QString niveau,
                                            QString nom) override;

private:
    QCoro::Task<Result<Recorded<Classe>>> envoyer(Classe classe, bool creation, bool avecActif);
    QCoro::Task<Result<Recorded<Unit>>> deplacer(QString classeId, QStringList eleveIds, bool affecter);
    QCoro::Task<Result<std::vector<Eleve>>> eleves(QString id, bool deClasse);

    // The students the service last listed (a class's, those without one), by id: an assignment
    // of one the store does not hold names them in what it queues, so that a refusal can.
    std::shared_ptr<std::map<QString, Eleve>> elevesListes_ = std::make_shared<std::map<QString, Eleve>>();
};

// How a class goes back to the service's record after a refused change, on both roads
// (settleRefused): a creation refused leaves the store; a refused edit or archiving brings the
// service's class again. A class with a later change on its way stays as the store holds it.
RecordSettlement classeSettlement(std::shared_ptr<ClasseRemoteDataSource> remote,
                                  std::shared_ptr<ClasseLocalDataSource> local);

} // namespace korvane
