#pragma once

#include <QSet>

#include "core/database/daos/sync_queue_dao.h"
#include "core/network/connectivity_service.h"
#include "core/sync/record_settlement.h"
#include "core/utils/offline_first_repository.h"
#include "features/bulletins/data/datasources/bulletins_local_data_source.h"
#include "features/bulletins/data/datasources/bulletins_remote_data_source.h"
#include "features/bulletins/domain/repositories/bulletins_repository.h"
#include "features/classes/domain/repositories/classe_repository.h"
#include "features/eleves/domain/repositories/eleve_repository.h"

#include <memory>

namespace korvane {

// Reads refresh the store from the web service when a network interface is up (awaited whole;
// an HTTP error ends the refresh silently) and answer the store. Received rows are written on
// their natural keys in one transaction per list; a row the store refuses is skipped with a
// warning, and a grade with a change on its way keeps the store's copy. Subjects and periods are
// written locally, then sent when online; offline they stay local and are never queued. A batch
// of grades goes through the one write path (writeRecords), each grade typed or changed a change
// of its grade as the service knows it (SyncQueueDao::gradeKey): written with its queue entry in
// the batch's transaction, sent unless an earlier change of that grade is on its way (then queued
// behind it), settled, put back or left to wait by the service's answer. Grades sent back
// untouched are neither written, queued nor sent. Without a queue nothing is queued.
//
// A store error gives CacheFailure, an answer of the wrong shape UnknownFailure; write failures
// of the service map through bulletinsFailures().
class BulletinsRepositoryImpl final
    : public BulletinsRepository,
      public OfflineFirstRepository<BulletinsRemoteDataSource, BulletinsLocalDataSource,
                                    RecordFamily::notes> {
public:
    BulletinsRepositoryImpl(
        std::shared_ptr<BulletinsRemoteDataSource> remote, std::shared_ptr<BulletinsLocalDataSource> local,
        std::shared_ptr<ConnectivityService> connectivity, std::shared_ptr<EleveRepository> eleveRepository,
        std::shared_ptr<ClasseRepository> classeRepository, std::shared_ptr<SyncQueueDao> queue = nullptr,
        std::shared_ptr<RecordAccess> access = nullptr, std::chrono::milliseconds wait = defaultWait);

    QCoro::Task<Result<std::vector<Matiere>>> listerMatieres() override;
    QCoro::Task<Result<Recorded<Matiere>>> creerMatiere(Matiere matiere) override;
    QCoro::Task<Result<Recorded<Matiere>>> modifierMatiere(Matiere matiere) override;

    QCoro::Task<Result<std::vector<PeriodeEvaluation>>> listerPeriodes(QString anneeAcademique) override;
    QCoro::Task<Result<Recorded<PeriodeEvaluation>>> creerPeriode(PeriodeEvaluation periode) override;
    QCoro::Task<Result<Recorded<PeriodeEvaluation>>> modifierPeriode(PeriodeEvaluation periode) override;

    QCoro::Task<Result<std::vector<MatiereClasse>>>
    listerAffectationsClasse(QString classeId, QString anneeAcademique) override;
    QCoro::Task<Result<std::vector<Note>>> listerNotesParAffectation(QString matiereClasseId,
                                                                     QString periodeId) override;
    QCoro::Task<Result<LotNotesEnregistre>> enregistrerNotesEnLot(std::vector<Note> notes,
                                                                  QSet<QString> untouched = {}) override;

    // A store error gives CacheFailure, anything else raised UnknownFailure: the report cards
    // fail like any other read.
    QCoro::Task<Result<Bulletin>> genererBulletin(QString eleveId, QString periodeId) override;
    QCoro::Task<Result<std::vector<RangEleve>>> classementClasse(QString classeId,
                                                                 QString periodeId) override;

    // For the report cards, which read students and classes beside the grades.
    const std::shared_ptr<EleveRepository>& eleveRepository() const { return eleveRepository_; }
    const std::shared_ptr<ClasseRepository>& classeRepository() const { return classeRepository_; }

private:
    QCoro::Task<Result<Recorded<Matiere>>> enregistrerMatiere(Matiere matiere, bool creation);
    QCoro::Task<Result<Recorded<PeriodeEvaluation>>> enregistrerPeriode(PeriodeEvaluation periode,
                                                                        bool creation);

    std::shared_ptr<EleveRepository> eleveRepository_;
    std::shared_ptr<ClasseRepository> classeRepository_;
    // The grades' pages (assignment and period) the service answered in this sign-in: the store
    // holds them, grades or none.
    std::shared_ptr<QSet<QString>> notesRepondues_ = std::make_shared<QSet<QString>>();
};

// How a grade goes back to the service's after a refused change, on both roads (settleRefused):
// it leaves the grid, and the service's grade, if it holds one, comes back with its class
// subject's grades of the period. A grade with a later change on its way stays as the store
// holds it.
// A refused subject or period, whichever road it took: a creation leaves the store, a change shows
// the service's record again (read again from it), never over a later change of the record.
RecordSettlement matiereSettlement(std::shared_ptr<BulletinsRemoteDataSource> remote,
                                   std::shared_ptr<BulletinsLocalDataSource> local);
RecordSettlement periodeSettlement(std::shared_ptr<BulletinsRemoteDataSource> remote,
                                   std::shared_ptr<BulletinsLocalDataSource> local);
RecordSettlement noteSettlement(std::shared_ptr<BulletinsRemoteDataSource> remote,
                                std::shared_ptr<BulletinsLocalDataSource> local);

} // namespace korvane
