#pragma once

#include "core/database/app_database.h"
#include "core/database/daos/classes_dao.h"
#include "core/database/daos/eleves_dao.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/school_register/classe.h"
#include "core/school_register/eleve.h"
#include "core/school_register/eleve_dto.h"
#include "features/classes/data/models/classe_dto.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvane {

// The classes kept in the local store, and the class column of the local students. Operations
// raise the store's error (sql::SqlException).
class ClasseLocalDataSource {
public:
    // Run inside the transaction that writes a class or moves students (their queue entries).
    using MemeTransaction = std::function<void(sql::Connection&)>;
    // A class the store refused in a list, with the store's reason.
    using Refus = std::pair<QString, QString>;

    virtual ~ClasseLocalDataSource() = default;

    virtual QCoro::Task<std::vector<Classe>> rechercher(ClasseFilterCriteria criteres) = 0;
    virtual QCoro::Task<std::optional<Classe>> obtenirParId(QString id) = 0;
    // The class and `aussi` in one transaction; a class `garder` keeps (a change of it waits to
    // go) is left as the store has it. Gives whether it was written.
    virtual QCoro::Task<bool> cacherClasse(Classe classe, MemeTransaction aussi = {},
                                           SyncQueueDao::KeepLocal garder = {}) = 0;
    // The service's record after a refused change of the class (`refusee`, its payload), in one
    // transaction: as `cacherClasse`, but a class `garder` keeps takes the service's record with
    // the changes of it still on their way laid over it (underWaitingChanges), or
    // stays as the store has it. The head count is the one `compte` says (ClassesDao::HeadCount):
    // the service's, or the store's when `classe` is what the store held before the change.
    virtual QCoro::Task<void> remettreClasse(ClasseDto classe, nlohmann::ordered_json refusee,
                                             SyncQueueDao::KeepLocal garder,
                                             ClassesDao::HeadCount compte) = 0;
    // A creation or an edit made here, with its queue entry (`aussi`), in one transaction; gives
    // the class as the store held it before. An edit keeps the store's head count, and its active
    // flag unless `avecActif` (the user archived the class or brought it back in this edit).
    virtual QCoro::Task<std::optional<Classe>> enregistrer(Classe classe, bool modification, bool avecActif,
                                                           MemeTransaction aussi) = 0;
    // One transaction of INSERT OR REPLACE in list order. A class the store's integrity check
    // refuses is left out before any statement runs, and given back; one `garder` keeps is left
    // as the store has it.
    virtual QCoro::Task<std::vector<Refus>> cacherListeClasses(std::vector<Classe> classes,
                                                               SyncQueueDao::KeepLocal garder = {}) = 0;
    // Students keep their class id. A class `garder` keeps (a later change of it is on its way)
    // stays.
    virtual QCoro::Task<void> supprimerDefinitivement(QString id, SyncQueueDao::KeepLocal garder = {}) = 0;
    // Archives the class (actif false) with `aussi` in one transaction; gives the state before.
    virtual QCoro::Task<EtatClasse> desactiver(QString id, MemeTransaction aussi = {}) = 0;
    // Moves the students with `aussi` in one transaction; gives the state before.
    virtual QCoro::Task<EtatClasse> affecterEleves(QString classeId, QStringList eleveIds,
                                                   MemeTransaction aussi = {}) = 0;
    virtual QCoro::Task<EtatClasse> desaffecterEleves(QString classeId, QStringList eleveIds,
                                                      MemeTransaction aussi = {}) = 0;
    // Students of a roster the service sent, kept with their parents (writeServiceStudents): one
    // `garder` keeps stays as the store has it. Gives those the store refused, with its reasons.
    virtual QCoro::Task<std::vector<Refus>> cacherEleves(std::vector<EleveDto> eleves,
                                                         SyncQueueDao::KeepLocal garder) = 0;
    // Without parents.
    virtual QCoro::Task<std::vector<Eleve>> obtenirElevesDeClasse(QString classeId) = 0;
    virtual QCoro::Task<std::vector<Eleve>> obtenirElevesSansClasse(QString etablissementId) = 0;
    // A roster the service sent (the students of the class `id`, or, `deClasse` false, those of
    // the establishment `id` without class), in which each student `garder` keeps (a change of it,
    // such as its assignment, waits to go) is as the store has it: listed where its local class
    // puts it, without parents, in or out of the roster.
    virtual QCoro::Task<std::vector<Eleve>> rosterGardant(std::vector<Eleve> recus, QString id, bool deClasse,
                                                          SyncQueueDao::KeepLocal garder) = 0;
    // The active cached classes, for the student form.
    virtual QCoro::Task<std::vector<Classe>> obtenirClasses() = 0;
    // The classes as received, each under a savepoint of its own with its establishment's
    // placeholder row: one the store refuses is skipped, and so is one `garder` keeps.
    virtual QCoro::Task<void> cacherClassesRecues(std::vector<ClasseDto> classes,
                                                  SyncQueueDao::KeepLocal garder = {}) = 0;
};

class ClasseLocalDataSourceImpl : public ClasseLocalDataSource {
public:
    explicit ClasseLocalDataSourceImpl(std::shared_ptr<AppDatabase> database);

    QCoro::Task<std::vector<Classe>> rechercher(ClasseFilterCriteria criteres) override;
    QCoro::Task<std::optional<Classe>> obtenirParId(QString id) override;
    QCoro::Task<bool> cacherClasse(Classe classe, MemeTransaction aussi = {},
                                   SyncQueueDao::KeepLocal garder = {}) override;
    QCoro::Task<void> remettreClasse(ClasseDto classe, nlohmann::ordered_json refusee,
                                     SyncQueueDao::KeepLocal garder, ClassesDao::HeadCount compte) override;
    QCoro::Task<std::optional<Classe>> enregistrer(Classe classe, bool modification, bool avecActif,
                                                   MemeTransaction aussi) override;
    QCoro::Task<std::vector<Refus>> cacherListeClasses(std::vector<Classe> classes,
                                                       SyncQueueDao::KeepLocal garder = {}) override;
    QCoro::Task<void> supprimerDefinitivement(QString id, SyncQueueDao::KeepLocal garder = {}) override;
    QCoro::Task<EtatClasse> desactiver(QString id, MemeTransaction aussi = {}) override;
    QCoro::Task<EtatClasse> affecterEleves(QString classeId, QStringList eleveIds,
                                           MemeTransaction aussi = {}) override;
    QCoro::Task<EtatClasse> desaffecterEleves(QString classeId, QStringList eleveIds,
                                              MemeTransaction aussi = {}) override;
    QCoro::Task<std::vector<Refus>> cacherEleves(std::vector<EleveDto> eleves,
                                                 SyncQueueDao::KeepLocal garder) override;
    QCoro::Task<std::vector<Eleve>> obtenirElevesDeClasse(QString classeId) override;
    QCoro::Task<std::vector<Eleve>> obtenirElevesSansClasse(QString etablissementId) override;
    QCoro::Task<std::vector<Eleve>> rosterGardant(std::vector<Eleve> recus, QString id, bool deClasse,
                                                  SyncQueueDao::KeepLocal garder) override;
    QCoro::Task<std::vector<Classe>> obtenirClasses() override;
    QCoro::Task<void> cacherClassesRecues(std::vector<ClasseDto> classes,
                                          SyncQueueDao::KeepLocal garder = {}) override;

private:
    std::shared_ptr<AppDatabase> database_;
    ClassesDao classesDao_;
    ElevesDao elevesDao_;
};

} // namespace korvane
