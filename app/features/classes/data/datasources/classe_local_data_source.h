#pragma once

#include "core/database/app_database.h"
#include "core/database/daos/classes_dao.h"
#include "core/database/daos/eleves_dao.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/school_register/classe.h"
#include "core/school_register/eleve.h"
#include "features/classes/data/models/classe_dto.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvane {

// The classes kept in the local store, and the class column of the local students. Operations
// raise the store's error (sql::SqlException).
class ClasseLocalDataSource {
public:
    // Run inside the transaction that caches a class (its queue entry).
    using MemeTransaction = std::function<void(sql::Connection&)>;
    // A class the store refused in a list, with the store's reason.
    using Refus = std::pair<QString, QString>;

    virtual ~ClasseLocalDataSource() = default;

    virtual QCoro::Task<std::vector<Classe>> rechercher(ClasseFilterCriteria criteres) = 0;
    virtual QCoro::Task<std::optional<Classe>> obtenirParId(QString id) = 0;
    virtual QCoro::Task<void> cacherClasse(Classe classe, MemeTransaction aussi = {}) = 0;
    // One transaction of INSERT OR REPLACE in list order. A class the store's integrity check
    // refuses is left out before any statement runs, and given back.
    virtual QCoro::Task<std::vector<Refus>> cacherListeClasses(std::vector<Classe> classes) = 0;
    // Students keep their class id.
    virtual QCoro::Task<void> supprimerDefinitivement(QString id) = 0;
    virtual QCoro::Task<void> desactiver(QString id) = 0;
    virtual QCoro::Task<void> affecterEleves(QString classeId, QStringList eleveIds) = 0;
    virtual QCoro::Task<void> desaffecterEleves(QString classeId, QStringList eleveIds) = 0;
    // What `retablir` brings back after a change the service refused.
    virtual QCoro::Task<EtatClasse> lireEtat(QString classeId, QStringList eleveIds) = 0;
    virtual QCoro::Task<void> retablir(EtatClasse etat) = 0;
    // Without parents.
    virtual QCoro::Task<std::vector<Eleve>> obtenirElevesDeClasse(QString classeId) = 0;
    virtual QCoro::Task<std::vector<Eleve>> obtenirElevesSansClasse(QString etablissementId) = 0;
    // The active cached classes, for the student form.
    virtual QCoro::Task<std::vector<Classe>> obtenirClasses() = 0;
    // The classes as received, each under a savepoint of its own with its establishment's
    // placeholder row: one the store refuses is skipped.
    virtual QCoro::Task<void> cacherClassesRecues(std::vector<ClasseDto> classes) = 0;
};

class ClasseLocalDataSourceImpl : public ClasseLocalDataSource {
public:
    explicit ClasseLocalDataSourceImpl(std::shared_ptr<AppDatabase> database);

    QCoro::Task<std::vector<Classe>> rechercher(ClasseFilterCriteria criteres) override;
    QCoro::Task<std::optional<Classe>> obtenirParId(QString id) override;
    QCoro::Task<void> cacherClasse(Classe classe, MemeTransaction aussi = {}) override;
    QCoro::Task<std::vector<Refus>> cacherListeClasses(std::vector<Classe> classes) override;
    QCoro::Task<void> supprimerDefinitivement(QString id) override;
    QCoro::Task<void> desactiver(QString id) override;
    QCoro::Task<void> affecterEleves(QString classeId, QStringList eleveIds) override;
    QCoro::Task<void> desaffecterEleves(QString classeId, QStringList eleveIds) override;
    QCoro::Task<EtatClasse> lireEtat(QString classeId, QStringList eleveIds) override;
    QCoro::Task<void> retablir(EtatClasse etat) override;
    QCoro::Task<std::vector<Eleve>> obtenirElevesDeClasse(QString classeId) override;
    QCoro::Task<std::vector<Eleve>> obtenirElevesSansClasse(QString etablissementId) override;
    QCoro::Task<std::vector<Classe>> obtenirClasses() override;
    QCoro::Task<void> cacherClassesRecues(std::vector<ClasseDto> classes) override;

private:
    std::shared_ptr<AppDatabase> database_;
    ClassesDao classesDao_;
    ElevesDao elevesDao_;
};

} // namespace korvane
