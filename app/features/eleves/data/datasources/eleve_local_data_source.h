#pragma once

#include "core/database/app_database.h"
#include "core/database/daos/eleves_dao.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/school_register/eleve.h"
#include "core/school_register/eleve_dto.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvane {

// The students kept in the local store.
// Operations raise the store's error (sql::SqlException).
class EleveLocalDataSource {
public:
    // Run inside the transaction that caches a student, so that what it writes (a queue entry)
    // commits or rolls back with the student.
    using MemeTransaction = std::function<void(sql::Connection&)>;

    virtual ~EleveLocalDataSource() = default;

    // The matching students with their parents, in the store's order (nom, then prenoms).
    virtual QCoro::Task<std::vector<Eleve>> rechercher(EleveFilterCriteria criteres) = 0;
    virtual QCoro::Task<std::optional<Eleve>> obtenirParId(QString id) = 0;
    // The placeholder establishment first, on its own; then, in one transaction, the parents, the
    // student, its links replaced by the record's, and `aussi` when given. A student `garder` keeps
    // (a change of it waits to go) is left as the store has it; gives whether it was written.
    virtual QCoro::Task<bool> cacherEleve(EleveDto eleve, MemeTransaction aussi = {},
                                          SyncQueueDao::KeepLocal garder = {}) = 0;
    // A change made on this computer (an enrolment, a form's save), written as `cacherEleve`
    // writes with its queue entries (`entrees`) in the same transaction; the classes' head counts
    // follow the student into his class and out of the one he leaves.
    virtual QCoro::Task<void> ecrireChangement(EleveDto eleve, MemeTransaction entrees) = 0;
    // The service's record after a refused change of the student (`refuse`, its payload), in one
    // transaction: as `cacherEleve`, but a student `garder` keeps takes the service's record with
    // the changes of it still on their way laid over it (underWaitingChanges), or
    // stays as the store has it.
    virtual QCoro::Task<void> remettreEleve(EleveDto eleve, nlohmann::ordered_json refuse,
                                            SyncQueueDao::KeepLocal garder) = 0;
    // The student's parents as the store held them before refused changes of theirs (`refuse`,
    // each refused parent with its refused values), the service's copy unread: a stored parent's
    // field still holding its refused value takes its value of `avant`, and so does each change
    // still on its way made over it. The rest of the student stays as the store has it.
    virtual QCoro::Task<void> remettreParentsAvant(QString eleveId, std::vector<ParentDto> avant,
                                                   nlohmann::ordered_json refuse,
                                                   SyncQueueDao::KeepLocal garder) = 0;
    // The received list in one transaction, each student under a savepoint of its own: one the
    // store refuses is left out and the others are kept, and so is one `garder` keeps. Gives the
    // refused ids with their errors.
    virtual QCoro::Task<std::vector<std::pair<QString, QString>>>
    cacherListeEleves(std::vector<EleveDto> eleves, SyncQueueDao::KeepLocal garder = {}) = 0;
    // The student and its links, in one transaction; the parents stay. A student `garder` keeps
    // (a later change of it is on its way) stays.
    virtual QCoro::Task<void> supprimer(QString id, SyncQueueDao::KeepLocal garder = {}) = 0;
    // As `supprimer`, for a student the service does not hold after a refused change (a refused
    // enrolment): his class, which counted him from here, no longer does.
    virtual QCoro::Task<void> retirerRefuse(QString id, SyncQueueDao::KeepLocal garder) = 0;
    // Sets the status (and `aussi` in the same transaction); false for an unknown student.
    virtual QCoro::Task<bool> mettreAJourStatut(QString id, QString statut, MemeTransaction aussi = {}) = 0;
};

class EleveLocalDataSourceImpl : public EleveLocalDataSource {
public:
    explicit EleveLocalDataSourceImpl(std::shared_ptr<AppDatabase> database);

    QCoro::Task<std::vector<Eleve>> rechercher(EleveFilterCriteria criteres) override;
    QCoro::Task<std::optional<Eleve>> obtenirParId(QString id) override;
    QCoro::Task<bool> cacherEleve(EleveDto eleve, MemeTransaction aussi = {},
                                  SyncQueueDao::KeepLocal garder = {}) override;
    QCoro::Task<void> ecrireChangement(EleveDto eleve, MemeTransaction entrees) override;
    QCoro::Task<void> remettreEleve(EleveDto eleve, nlohmann::ordered_json refuse,
                                    SyncQueueDao::KeepLocal garder) override;
    QCoro::Task<void> remettreParentsAvant(QString eleveId, std::vector<ParentDto> avant,
                                           nlohmann::ordered_json refuse, SyncQueueDao::KeepLocal garder) override;
    QCoro::Task<std::vector<std::pair<QString, QString>>>
    cacherListeEleves(std::vector<EleveDto> eleves, SyncQueueDao::KeepLocal garder = {}) override;
    QCoro::Task<void> supprimer(QString id, SyncQueueDao::KeepLocal garder = {}) override;
    QCoro::Task<void> retirerRefuse(QString id, SyncQueueDao::KeepLocal garder) override;
    QCoro::Task<bool> mettreAJourStatut(QString id, QString statut, MemeTransaction aussi = {}) override;

    // The student with its parents in the order given; a parent takes its first link, and reads
    // as "autre", not the main parent, when it has none.
    static Eleve hydrater(const EleveRow& row, const std::vector<ParentRow>& parents,
                          const std::vector<ParentEleveRow>& liens);

private:
    std::shared_ptr<AppDatabase> database_;
    ElevesDao elevesDao_;
};

} // namespace korvane
