#pragma once

#include "core/database/app_database.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvane {

// The criteria of a student search; an absent field adds no condition.
struct EleveFilterCriteria {
    // Words found in the matricule, family name or first names, in any order, without case or accents.
    std::optional<QString> recherche{};
    std::optional<QString> classeId{};
    std::optional<QString> statut{};
    std::optional<QString> sexe{};
};

// Students, their parents and the links between them.
//
// Every operation comes in two forms: a task that runs as one job on the database's worker, and
// a plain call over the worker's Connection, for a caller that runs several operations inside
// one job or transaction of its own (db.transaction([&](sql::Connection& c) { ... })). The object
// keeps nothing but the database; any number of instances may share it.
class ElevesDao {
public:
    explicit ElevesDao(AppDatabase& db)
        : db_(&db) {}

    AppDatabase& attachedDatabase() const { return *db_; }
    ElevesTableTable& elevesTable() const { return db_->elevesTable(); }
    ParentsTableTable& parentsTable() const { return db_->parentsTable(); }
    ParentsElevesTableTable& parentsElevesTable() const { return db_->parentsElevesTable(); }

    // Upsert on the id; a matricule held by another id fails with SQLite's UNIQUE error.
    QCoro::Task<qint64> upsert(ElevesTableCompanion eleve) const;
    qint64 upsert(sql::Connection& c, const ElevesTableCompanion& eleve) const;

    QCoro::Task<void> upsertParent(ParentsTableCompanion parent) const;
    void upsertParent(sql::Connection& c, const ParentsTableCompanion& parent) const;

    // Upsert on (parent_id, eleve_id).
    QCoro::Task<void> upsertLien(ParentsElevesTableCompanion lien) const;
    void upsertLien(sql::Connection& c, const ParentsElevesTableCompanion& lien) const;

    // Links and parents stay.
    QCoro::Task<qint64> deleteById(QString id) const;
    qint64 deleteById(sql::Connection& c, const QString& id) const;

    // Parent rows stay.
    QCoro::Task<void> deleteLiensOfEleve(QString eleveId) const;
    void deleteLiensOfEleve(sql::Connection& c, const QString& eleveId) const;

    QCoro::Task<std::optional<EleveRow>> findById(QString id) const;
    std::optional<EleveRow> findById(sql::Connection& c, const QString& id) const;

    QCoro::Task<std::vector<ParentEleveRow>> findLiensOfEleve(QString eleveId) const;
    std::vector<ParentEleveRow> findLiensOfEleve(sql::Connection& c, const QString& eleveId) const;

    // Parents reached through the student's links; a link without its parent row gives nothing.
    QCoro::Task<std::vector<ParentRow>> findParentsOfEleve(QString eleveId) const;
    std::vector<ParentRow> findParentsOfEleve(sql::Connection& c, const QString& eleveId) const;

    // A parent of a student with the link that joins them.
    struct ParentLie {
        ParentRow parent;
        ParentEleveRow lien;
    };
    // The parents of the students `rechercher` finds with the same criteria, each with its link, in
    // no order; a link without its parent row gives nothing. One statement: parents_eleves has no
    // index on eleve_id, so one scan serves every student of the search.
    std::vector<ParentLie> findParentsLiesOfEleves(sql::Connection& c,
                                                   const EleveFilterCriteria& criteres) const;

    // Sorted by nom, then prenoms, byte-wise. The text matches matricule, nom or prenoms with
    // LIKE, its "%" and "_" keeping their LIKE meaning.
    QCoro::Task<std::vector<EleveRow>> rechercher(EleveFilterCriteria criteres) const;
    std::vector<EleveRow> rechercher(sql::Connection& c, const EleveFilterCriteria& criteres) const;

    // Whatever their status; sorted by nom, then prenoms.
    QCoro::Task<std::vector<EleveRow>> findByClasse(QString classeId) const;
    std::vector<EleveRow> findByClasse(sql::Connection& c, const QString& classeId) const;

    // Sorted by nom only.
    QCoro::Task<std::vector<EleveRow>> findElevesSansClasse(QString etablissementId) const;
    std::vector<EleveRow> findElevesSansClasse(sql::Connection& c, const QString& etablissementId) const;

    // Sets statut and updated_at = now; 0 for an unknown id.
    QCoro::Task<qint64> updateStatut(QString id, QString statut) const;
    qint64 updateStatut(sql::Connection& c, const QString& id, const QString& statut) const;

private:
    static sql::Condition criteresCondition(const EleveFilterCriteria& criteres);
    static ElevesTableCompanion changementStatut(const QString& statut);

    AppDatabase* db_;
};

} // namespace korvane
