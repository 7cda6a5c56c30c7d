#pragma once

#include "core/database/daos/sync_queue_dao.h"
#include "core/network/connectivity_service.h"
#include "core/utils/offline_first_repository.h"
#include "features/classes/data/datasources/classe_local_data_source.h"
#include "features/classes/data/datasources/classe_remote_data_source.h"
#include "features/classes/domain/repositories/classe_repository.h"

#include <chrono>
#include <memory>

namespace korvane {

// The class repository: lists read the local store and refresh it from the web service,
// pruning what the service no longer returns (except classes still waiting in the queue); one
// class is read locally first; creations and changes go to the web service when online, and to
// the store with their queue entry when offline, behind a waiting change of the class, or when the
// service gave no answer worth keeping. Archiving and assigning are never queued; when the service
// refuses them, the store is put back as it was.
class ClasseRepositoryImpl final
    : public ClasseRepository,
      public OfflineFirstRepository<ClasseRemoteDataSource, ClasseLocalDataSource, RecordFamily::classes> {
public:
    using OfflineFirstRepository::OfflineFirstRepository;

    QCoro::Task<Result<std::vector<Classe>>> rechercher(FiltreClasses filtre) override;
    QCoro::Task<Result<Classe>> obtenirParId(QString id) override;
    QCoro::Task<Result<Recorded<Classe>>> creer(Classe classe) override;
    QCoro::Task<Result<Recorded<Classe>>> modifier(Classe classe) override;
    QCoro::Task<Result<Unit>> supprimer(QString id, bool forcer) override;
    QCoro::Task<Result<Unit>> affecterEleves(QString classeId, QStringList eleveIds) override;
    QCoro::Task<Result<Unit>> desaffecterEleves(QString classeId, QStringList eleveIds) override;
    QCoro::Task<Result<std::vector<Eleve>>> obtenirElevesDeClasse(QString classeId) override;
    QCoro::Task<Result<std::vector<Eleve>>> obtenirElevesSansClasse(QString etablissementId) override;
    QCoro::Task<Result<std::vector<Classe>>> obtenirClasses() override;
    QCoro::Task<Result<Classe>> creerClasse(QString anneeAcademique, QString etablissementId, QString niveau,
                                            QString nom) override;

private:
    QCoro::Task<Result<Recorded<Classe>>> envoyer(Classe classe, bool creation);
    QCoro::Task<Result<Unit>> deplacer(QString classeId, QStringList eleveIds, bool affecter);
    QCoro::Task<Result<std::vector<Eleve>>> eleves(QString id, bool deClasse);
};

} // namespace korvane
