#include "features/eleves/data/datasources/eleve_local_data_source.h"

#include "features/classes/data/models/classe_mappers.h"
#include "features/eleves/data/models/eleve_mappers.h"

#include <QSet>

namespace korvane {

namespace {

// The student with its parents; a parent without a link reads as "autre", not the main parent.
Eleve hydrater(const ElevesDao& dao, sql::Connection& c, const EleveRow& row) {
    const std::vector<ParentRow> parents = dao.findParentsOfEleve(c, row.id());
    const std::vector<ParentEleveRow> liens = dao.findLiensOfEleve(c, row.id());
    std::vector<ParentEleve> entites;
    entites.reserve(parents.size());
    for (const ParentRow& parent : parents) {
        bool estPrincipal = false;
        QString lien = QStringLiteral("autre");
        for (const ParentEleveRow& l : liens) {
            if (l.parentId() == parent.id()) {
                estPrincipal = l.estPrincipal();
                lien = l.lien();
                break;
            }
        }
        entites.push_back(ParentRowMapper::toEntity(parent, estPrincipal, LienParente::fromString(lien)));
    }
    return EleveRowMapper::toEntityWithoutParents(row).copyWith(std::move(entites));
}

void ecrireEleve(const ElevesDao& dao, sql::Connection& c, const EleveDto& eleve) {
    for (const ParentDto& parent : eleve.parents)
        dao.upsertParent(c, ParentDtoMapper::toCompanion(parent));
    dao.upsert(c, EleveDtoMapper::toCompanion(eleve));
    dao.deleteLiensOfEleve(c, eleve.id);
    for (const ParentDto& parent : eleve.parents) {
        ParentsElevesTableCompanion lien;
        lien.parentId = parent.id;
        lien.eleveId = eleve.id;
        lien.lien = parent.lien;
        lien.estPrincipal = parent.estPrincipal;
        dao.upsertLien(c, lien);
    }
}

} // namespace

EleveLocalDataSourceImpl::EleveLocalDataSourceImpl(std::shared_ptr<AppDatabase> database)
    : database_(std::move(database))
    , elevesDao_(*database_)
    , classesDao_(*database_) {}

EtablissementsTableCompanion EleveLocalDataSourceImpl::etablissementProvisoire(const QString& etablissementId) {
    return EtablissementsTableCompanion::insert(etablissementId, QStringLiteral("(en cours)"),
                                                QStringLiteral("secondaire"));
}

// Rows and parents are read in one job: one worker round trip for the whole list.
QCoro::Task<std::vector<Eleve>> EleveLocalDataSourceImpl::rechercher(EleveFilterCriteria criteres) {
    auto db = database_;
    const ElevesDao dao = elevesDao_;
    co_return co_await db->run([dao, criteres = std::move(criteres)](sql::Connection& c) {
        std::vector<Eleve> eleves;
        const std::vector<EleveRow> rows = dao.rechercher(c, criteres);
        eleves.reserve(rows.size());
        for (const EleveRow& row : rows)
            eleves.push_back(hydrater(dao, c, row));
        return eleves;
    });
}

QCoro::Task<std::optional<Eleve>> EleveLocalDataSourceImpl::obtenirParId(QString id) {
    auto db = database_;
    const ElevesDao dao = elevesDao_;
    co_return co_await db->run([dao, id = std::move(id)](sql::Connection& c) -> std::optional<Eleve> {
        const auto row = dao.findById(c, id);
        if (!row)
            return std::nullopt;
        return hydrater(dao, c, *row);
    });
}

QCoro::Task<void> EleveLocalDataSourceImpl::cacherEleve(EleveDto eleve, MemeTransaction aussi) {
    auto db = database_;
    const ElevesDao dao = elevesDao_;
    co_await db->upsert(etablissementProvisoire(eleve.etablissementId));
    co_await db->transaction([dao, eleve = std::move(eleve), aussi = std::move(aussi)](sql::Connection& c) {
        ecrireEleve(dao, c, eleve);
        if (aussi)
            aussi(c);
    });
}

QCoro::Task<std::vector<std::pair<QString, QString>>>
EleveLocalDataSourceImpl::cacherListeEleves(std::vector<EleveDto> eleves) {
    auto db = database_;
    const ElevesDao dao = elevesDao_;
    co_return co_await db->transaction([dao, eleves = std::move(eleves)](sql::Connection& c) {
        std::vector<std::pair<QString, QString>> refuses;
        QSet<QString> etablissements;
        for (const EleveDto& eleve : eleves) {
            try {
                c.transaction([&](sql::Connection& inner) {
                    if (!etablissements.contains(eleve.etablissementId))
                        inner.upsert(etablissementProvisoire(eleve.etablissementId));
                    ecrireEleve(dao, inner, eleve);
                });
                etablissements.insert(eleve.etablissementId);
            } catch (const sql::SqlException& e) {
                refuses.emplace_back(eleve.id, QString::fromUtf8(e.what()));
            }
        }
        return refuses;
    });
}

QCoro::Task<void> EleveLocalDataSourceImpl::supprimer(QString id) {
    auto db = database_;
    const ElevesDao dao = elevesDao_;
    co_await db->transaction([dao, id = std::move(id)](sql::Connection& c) {
        dao.deleteLiensOfEleve(c, id);
        dao.deleteById(c, id);
    });
}

QCoro::Task<bool> EleveLocalDataSourceImpl::mettreAJourStatut(QString id, QString statut, MemeTransaction aussi) {
    auto db = database_;
    const ElevesDao dao = elevesDao_;
    co_return co_await db->transaction(
        [dao, id = std::move(id), statut = std::move(statut), aussi = std::move(aussi)](sql::Connection& c) {
            const bool trouve = dao.updateStatut(c, id, statut) > 0;
            if (aussi)
                aussi(c);
            return trouve;
        });
}

QCoro::Task<std::vector<Classe>> EleveLocalDataSourceImpl::obtenirClasses() {
    auto db = database_;
    const ClassesDao dao = classesDao_;
    const std::vector<ClasseRow> rows = co_await dao.findAll();
    std::vector<Classe> classes;
    classes.reserve(rows.size());
    for (const ClasseRow& row : rows)
        classes.push_back(ClasseRowMapper::toEntity(row));
    co_return classes;
}

QCoro::Task<void> EleveLocalDataSourceImpl::cacherClasse(ClasseDto classe) {
    auto db = database_;
    const ClassesDao dao = classesDao_;
    co_await db->transaction([dao, classe = std::move(classe)](sql::Connection& c) {
        c.upsert(etablissementProvisoire(classe.etablissementId));
        dao.upsert(c, ClasseDtoMapper::toCompanion(classe));
    });
}

// One transaction for the whole list; each class under its own savepoint, so a class the store
// refuses is rolled back alone and the others are kept.
QCoro::Task<void> EleveLocalDataSourceImpl::cacherListeClasses(std::vector<ClasseDto> classes) {
    auto db = database_;
    const ClassesDao dao = classesDao_;
    co_await db->transaction([dao, classes = std::move(classes)](sql::Connection& c) {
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
}

} // namespace korvane
