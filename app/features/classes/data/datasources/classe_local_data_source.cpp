#include "features/classes/data/datasources/classe_local_data_source.h"

#include "core/database/daos/dao_support.h"
#include "core/school_register/eleve_mappers.h"
#include "core/school_register/etablissement_provisoire.h"
#include "features/classes/data/models/classe_mappers.h"

namespace korvane {

// (Every await is on a named task: g++ 12 destroys temporaries of an awaited expression twice.)

namespace {

std::vector<Eleve> sansParents(const std::vector<EleveRow>& rows) {
    std::vector<Eleve> eleves;
    eleves.reserve(rows.size());
    for (const EleveRow& row : rows)
        eleves.push_back(EleveRowMapper::toEntityWithoutParents(row));
    return eleves;
}

} // namespace

ClasseLocalDataSourceImpl::ClasseLocalDataSourceImpl(std::shared_ptr<AppDatabase> database)
    : database_(std::move(database))
    , classesDao_(*database_)
    , elevesDao_(*database_) {}

QCoro::Task<std::vector<Classe>> ClasseLocalDataSourceImpl::rechercher(ClasseFilterCriteria criteres) {
    const ClassesDao dao = classesDao_;
    auto awaited1 = dao.rechercher(std::move(criteres));
    const std::vector<ClasseRow> rows = co_await std::move(awaited1);
    std::vector<Classe> classes;
    classes.reserve(rows.size());
    for (const ClasseRow& row : rows)
        classes.push_back(ClasseRowMapper::toEntity(row));
    co_return classes;
}

QCoro::Task<std::optional<Classe>> ClasseLocalDataSourceImpl::obtenirParId(QString id) {
    const ClassesDao dao = classesDao_;
    auto awaited2 = dao.findById(std::move(id));
    const std::optional<ClasseRow> row = co_await std::move(awaited2);
    if (!row)
        co_return std::nullopt;
    co_return ClasseRowMapper::toEntity(*row);
}

QCoro::Task<void> ClasseLocalDataSourceImpl::cacherClasse(Classe classe, MemeTransaction aussi) {
    auto db = database_;
    const ClassesDao dao = classesDao_;
    auto awaited3 = db->transaction([dao, companion = ClasseEntityMapper::toCompanion(classe),
                                     aussi = std::move(aussi)](sql::Connection& c) {
        dao.upsert(c, companion);
        if (aussi)
            aussi(c);
    });
    co_await std::move(awaited3);
}

// The integrity check runs on every class before the batch, so one record the store cannot hold
// no longer blocks the whole list.
QCoro::Task<std::vector<ClasseLocalDataSource::Refus>>
ClasseLocalDataSourceImpl::cacherListeClasses(std::vector<Classe> classes) {
    std::vector<Refus> refus;
    if (classes.empty())
        co_return refus;
    std::vector<sql::CheckedColumns> lignes;
    lignes.reserve(classes.size());
    for (const Classe& classe : classes) {
        try {
            lignes.push_back(dao::checkedMap(ClasseEntityMapper::toCompanion(classe), true));
        } catch (const sql::SqlException& e) {
            refus.emplace_back(classe.id, QString::fromUtf8(e.what()));
        }
    }
    auto db = database_;
    auto awaited4 = db->run([lignes = std::move(lignes)](sql::Connection& c) {
        c.insertAll(lignes, sql::InsertMode::InsertOrReplace);
    });
    co_await std::move(awaited4);
    co_return refus;
}

QCoro::Task<void> ClasseLocalDataSourceImpl::supprimerDefinitivement(QString id) {
    const ClassesDao dao = classesDao_;
    auto awaited5 = dao.deleteById(std::move(id));
    co_await std::move(awaited5);
}

QCoro::Task<void> ClasseLocalDataSourceImpl::desactiver(QString id) {
    const ClassesDao dao = classesDao_;
    auto awaited6 = dao.desactiver(std::move(id));
    co_await std::move(awaited6);
}

QCoro::Task<void> ClasseLocalDataSourceImpl::affecterEleves(QString classeId, QStringList eleveIds) {
    const ClassesDao dao = classesDao_;
    auto awaited7 = dao.affecterEleves(std::move(classeId), std::move(eleveIds));
    co_await std::move(awaited7);
}

QCoro::Task<void> ClasseLocalDataSourceImpl::desaffecterEleves(QString classeId, QStringList eleveIds) {
    const ClassesDao dao = classesDao_;
    auto awaited8 = dao.desaffecterEleves(std::move(classeId), std::move(eleveIds));
    co_await std::move(awaited8);
}

QCoro::Task<EtatClasse> ClasseLocalDataSourceImpl::lireEtat(QString classeId, QStringList eleveIds) {
    const ClassesDao dao = classesDao_;
    auto awaited9 = dao.lireEtat(std::move(classeId), std::move(eleveIds));
    co_return co_await std::move(awaited9);
}

QCoro::Task<void> ClasseLocalDataSourceImpl::retablir(EtatClasse etat) {
    const ClassesDao dao = classesDao_;
    auto awaited10 = dao.retablir(std::move(etat));
    co_await std::move(awaited10);
}

QCoro::Task<std::vector<Eleve>> ClasseLocalDataSourceImpl::obtenirElevesDeClasse(QString classeId) {
    const ElevesDao dao = elevesDao_;
    auto awaited11 = dao.findByClasse(std::move(classeId));
    const std::vector<EleveRow> rows = co_await std::move(awaited11);
    co_return sansParents(rows);
}

QCoro::Task<std::vector<Eleve>> ClasseLocalDataSourceImpl::obtenirElevesSansClasse(QString etablissementId) {
    const ElevesDao dao = elevesDao_;
    auto awaited12 = dao.findElevesSansClasse(std::move(etablissementId));
    const std::vector<EleveRow> rows = co_await std::move(awaited12);
    co_return sansParents(rows);
}

QCoro::Task<std::vector<Classe>> ClasseLocalDataSourceImpl::obtenirClasses() {
    auto db = database_;
    const ClassesDao dao = classesDao_;
    auto awaited8 = dao.findAll();
    const std::vector<ClasseRow> rows = co_await std::move(awaited8);
    std::vector<Classe> classes;
    classes.reserve(rows.size());
    for (const ClasseRow& row : rows)
        classes.push_back(ClasseRowMapper::toEntity(row));
    co_return classes;
}

// One transaction for the whole list; each class under its own savepoint, so a class the store
// refuses is rolled back alone and the others are kept.
QCoro::Task<void> ClasseLocalDataSourceImpl::cacherClassesRecues(std::vector<ClasseDto> classes) {
    auto db = database_;
    const ClassesDao dao = classesDao_;
    auto awaited10 = db->transaction([dao, classes = std::move(classes)](sql::Connection& c) {
        for (const ClasseDto& classe : classes) {
            try {
                c.transaction([&](sql::Connection& inner) {
                    inner.upsert(etablissementProvisoire(classe.etablissementId));
                    dao.upsert(inner, ClasseDtoMapper::toCompanion(classe));
                });
            } catch (const sql::SqlException&) {
                // A class the store refuses is left out; the list goes on.
            }
        }
    });
    co_await std::move(awaited10);
}

} // namespace korvane
