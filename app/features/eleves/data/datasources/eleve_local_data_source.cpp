/*
 * Reads and writes students, their parents and the links between them in the local store. Every
 * operation first copies the shared database pointer and the DAO into its own coroutine, so that
 * nothing is read from the object after the first suspension. Reads go through `run` and writes
 * through `transaction`, with the arguments moved into the job. Where a `garder` is taken, it is
 * consulted inside that transaction, so the decision to keep a student and the write it governs
 * belong together. Writes that must shift the classes' head counts are handed to
 * ClassesDao::moveStudent.
 */
#include "features/eleves/data/datasources/eleve_local_data_source.h"

#include "core/database/daos/classes_dao.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/sync/waiting_changes.h"
#include "core/school_register/eleve_mappers.h"
#include "core/school_register/eleves_recus.h"
#include "core/school_register/etablissement_provisoire.h"
#include "framework/sql/row_reader.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace korvane {

// (Every await is on a named task: g++ 12 destroys temporaries of an awaited expression twice.)

namespace {

// Makes two queries for its one student; `rechercher` loads the parents of a whole list at once
// instead of calling this for each row.
Eleve hydraterLigne(const ElevesDao& dao, sql::Connection& c, const EleveRow& row) {
    return EleveLocalDataSourceImpl::hydrater(row, dao.findParentsOfEleve(c, row.id()),
                                              dao.findLiensOfEleve(c, row.id()));
}

void ecrireEleve(const ElevesDao& dao, sql::Connection& c, const EleveDto& eleve) {
    writeServiceStudent(dao, c, eleve);
}

// A parent kept as the store has it, its changes still waiting, no longer shows a value the
// service refused: it shows the one `sur` gives (the service's under the waiting changes, or what
// the store held before the refused change).
void corrigerParentsRefuses(const ElevesDao& dao, sql::Connection& c, const QString& eleveId,
                            const std::vector<ParentDto>& sur, const nlohmann::ordered_json& refuse) {
    // `contains` comes before the const operator[], which nlohmann::json does not allow on a
    // missing key. A payload without a parents array refused no parent, so nothing is corrected.
    if (!refuse.is_object() || !refuse.contains("parents") || !refuse["parents"].is_array())
        return;
    const std::optional<EleveRow> row = dao.findById(c, eleveId);
    if (!row)
        return;
    // The stored student goes through the entity to a DTO so that his parents take the same JSON
    // form as the refused and the served ones and can be compared field by field.
    for (const ParentDto& tenu : EleveEntityMapper::toDto(hydraterLigne(dao, c, *row)).parents) {
        const auto refuses = std::find_if(refuse["parents"].begin(), refuse["parents"].end(), [&tenu](const auto& p) {
            return p.is_object() && p.value("id", std::string()) == tenu.id.toStdString();
        });
        const auto servi =
            std::find_if(sur.begin(), sur.end(), [&tenu](const ParentDto& p) { return p.id == tenu.id; });
        // A correction needs both sides: the refused values to recognise and the value to put in
        // their place. A stored parent missing from either list is left alone.
        if (refuses == refuse["parents"].end() || servi == sur.end())
            continue;
        // With a stored telephone "2", a refused "2" and "1" in `sur`, the parent goes back to
        // "1"; a stored "3" was typed since and stays. Only the parent is written, and only when
        // correctOver reports a change; the links are not touched.
        nlohmann::ordered_json parent = tenu.toJson();
        if (correctOver(parent, *refuses, servi->toJson()))
            dao.upsertParent(c, ParentDtoMapper::toCompanion(ParentDto::fromJson(parent)));
    }
}

} // namespace

// The order of `parents` is the order of the result, and `liens` is only searched. For parents A
// and B with a single link, to A and marked principal, A takes that link's kinship and flag while
// B keeps the defaults set before the search.
Eleve EleveLocalDataSourceImpl::hydrater(const EleveRow& row, const std::vector<ParentRow>& parents,
                                         const std::vector<ParentEleveRow>& liens) {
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

EleveLocalDataSourceImpl::EleveLocalDataSourceImpl(std::shared_ptr<AppDatabase> database)
    : database_(std::move(database))
    , elevesDao_(*database_) {}

// Rows, parents and links are read in one job, the parents of the whole list together.
QCoro::Task<std::vector<Eleve>> EleveLocalDataSourceImpl::rechercher(EleveFilterCriteria criteres) {
    auto db = database_;
    const ElevesDao dao = elevesDao_;
    auto awaited1 = db->run([dao, criteres = std::move(criteres)](sql::Connection& c) {
        const std::vector<EleveRow> rows = dao.rechercher(c, criteres);
        // Each student's parents and links, in the order the store gave them.
        QHash<QString, std::pair<std::vector<ParentRow>, std::vector<ParentEleveRow>>> parEleve;
        // One pass over the joined rows sorts them by student; operator[] creates the empty pair
        // the first time a student is met. The key is read from the link before the link is moved
        // away.
        for (ElevesDao::ParentLie& lie : dao.findParentsLiesOfEleves(c, criteres)) {
            auto& [parents, liens] = parEleve[lie.lien.eleveId()];
            parents.push_back(std::move(lie.parent));
            liens.push_back(std::move(lie.lien));
        }
        // A student without parents needs an empty pair that outlives the lookup. Being a const
        // lvalue like `*it`, it lets the conditional below bind a reference to either one without
        // copying the vectors.
        static const std::pair<std::vector<ParentRow>, std::vector<ParentEleveRow>> aucun;
        std::vector<Eleve> eleves;
        eleves.reserve(rows.size());
        // The result follows `rows`, never the hash, whose iteration order is unspecified; this is
        // what keeps the store's sort.
        for (const EleveRow& row : rows) {
            const auto it = parEleve.constFind(row.id());
            const auto& [parents, liens] = it == parEleve.cend() ? aucun : *it;
            eleves.push_back(EleveLocalDataSourceImpl::hydrater(row, parents, liens));
        }
        return eleves;
    });
    co_return co_await std::move(awaited1);
}

QCoro::Task<std::optional<Eleve>> EleveLocalDataSourceImpl::obtenirParId(QString id) {
    auto db = database_;
    const ElevesDao dao = elevesDao_;
    auto awaited2 = db->run([dao, id = std::move(id)](sql::Connection& c) -> std::optional<Eleve> {
        const auto row = dao.findById(c, id);
        if (!row)
            return std::nullopt;
        return hydraterLigne(dao, c, *row);
    });
    co_return co_await std::move(awaited2);
}

QCoro::Task<bool> EleveLocalDataSourceImpl::cacherEleve(EleveDto eleve, MemeTransaction aussi,
                                                       SyncQueueDao::KeepLocal garder) {
    auto db = database_;
    const ElevesDao dao = elevesDao_;
    // The establishment's id is read here, before `eleve` is moved into the transaction below.
    // This write is awaited on its own, so it remains even if that transaction rolls back.
    auto awaited3 = db->upsert(etablissementProvisoire(eleve.etablissementId));
    co_await std::move(awaited3);
    auto awaited4 = db->transaction([dao, eleve = std::move(eleve), aussi = std::move(aussi),
                                     garder = std::move(garder)](sql::Connection& c) {
        // Without a `garder` the student is written unconditionally. When he is kept, only his own
        // write is skipped: `aussi` still runs and commits, and the caller learns of the skip from
        // the false result.
        const bool ecrit = !garder || !garder(c, SyncQueueDao::recordKey(QStringLiteral("eleve"), eleve.id));
        if (ecrit)
            ecrireEleve(dao, c, eleve);
        if (aussi)
            aussi(c);
        return ecrit;
    });
    co_return co_await std::move(awaited4);
}

QCoro::Task<void> EleveLocalDataSourceImpl::ecrireChangement(EleveDto eleve, MemeTransaction entrees) {
    auto db = database_;
    const ElevesDao dao = elevesDao_;
    auto etablissement = db->upsert(etablissementProvisoire(eleve.etablissementId));
    co_await std::move(etablissement);
    auto ecriture =
        db->transaction([dao, eleve = std::move(eleve), entrees = std::move(entrees)](sql::Connection& c) {
            // moveStudent runs the write itself, so that the counts of the class left and of the
            // class joined change along with the student. An exception from the write or from
            // `entrees` undoes the student, the counts and the queue entries together.
            ClassesDao::moveStudent(c, eleve.id, [&] { ecrireEleve(dao, c, eleve); });
            if (entrees)
                entrees(c);
        });
    co_await std::move(ecriture);
}

QCoro::Task<void> EleveLocalDataSourceImpl::remettreEleve(EleveDto eleve, nlohmann::ordered_json refuse,
                                                        SyncQueueDao::KeepLocal garder) {
    auto db = database_;
    const ElevesDao dao = elevesDao_;
    auto etablissement = db->upsert(etablissementProvisoire(eleve.etablissementId));
    co_await std::move(etablissement);
    auto ecriture = db->transaction([dao, eleve = std::move(eleve), refuse = std::move(refuse),
                                     garder = std::move(garder)](sql::Connection& c) {
        bool autresEnAttente = false;
        // Gives the record to store, with the waiting changes laid over it, or nothing when the
        // stored student must stay; in that case the transaction ends without a write.
        // `autresEnAttente` is filled by the same call and picks the way of writing below.
        const std::optional<EleveDto> aEcrire =
            underWaitingChanges(c, QStringLiteral("eleve"), eleve, refuse, garder, &autresEnAttente);
        if (!aEcrire)
            return;
        // Must be asked before the write: afterwards the row exists in both cases, and a student
        // new to this store could no longer be told from one it already held.
        const bool tenu = c.queryValue(QStringLiteral("SELECT 1 FROM \"eleves\" WHERE \"id\" = ?"), {aEcrire->id})
                              .isInteger();
        // Parents whose changes still wait under the student stay as the store has them, links
        // included.
        const auto ecrire = [&] {
            // The full write would replace the parents and links, and with them the values still
            // waiting to go. Here only the student's row is written, then the parents' refused
            // values are corrected one by one.
            if (autresEnAttente) {
                dao.upsert(c, EleveDtoMapper::toCompanion(*aEcrire));
                corrigerParentsRefuses(dao, c, aEcrire->id, aEcrire->parents, refuse);
            } else
                ecrireEleve(dao, c, *aEcrire);
        };
        // A student back in the class the service holds him in: the classes' head counts follow.
        // One the store did not hold is the service's, already counted there.
        if (tenu)
            ClassesDao::moveStudent(c, aEcrire->id, ecrire);
        else
            ecrire();
    });
    co_await std::move(ecriture);
}

QCoro::Task<void> EleveLocalDataSourceImpl::remettreParentsAvant(QString eleveId, std::vector<ParentDto> avant,
                                                               nlohmann::ordered_json refuse,
                                                               SyncQueueDao::KeepLocal garder) {
    auto db = database_;
    const ElevesDao dao = elevesDao_;
    auto ecriture = db->transaction([dao, eleveId = std::move(eleveId), avant = std::move(avant),
                                     refuse = std::move(refuse), garder = std::move(garder)](sql::Connection& c) {
        // Here a true answer from `garder` does not stop the work as it does in `supprimer`: it
        // means that queued changes exist and need the same correction as the store. Otherwise
        // they would carry the refused values back to the service.
        if (garder && garder(c, SyncQueueDao::recordKey(QStringLiteral("eleve"), eleveId))) {
            // The earlier parents are wrapped as {"parents": [...]}, the same shape as `refuse`,
            // so that the two can be matched element by element.
            nlohmann::ordered_json tenus = nlohmann::ordered_json::object();
            tenus["parents"] = nlohmann::ordered_json::array();
            for (const ParentDto& parent : avant)
                tenus["parents"].push_back(parent.toJson());
            correctElementsOver(c, QStringLiteral("eleve"), eleveId, refuse, tenus);
        }
        corrigerParentsRefuses(dao, c, eleveId, avant, refuse);
    });
    co_await std::move(ecriture);
}

QCoro::Task<std::vector<std::pair<QString, QString>>>
EleveLocalDataSourceImpl::cacherListeEleves(std::vector<EleveDto> eleves, SyncQueueDao::KeepLocal garder) {
    auto db = database_;
    const ElevesDao dao = elevesDao_;
    auto awaited5 =
        db->transaction([dao, eleves = std::move(eleves), garder = std::move(garder)](sql::Connection& c) {
            // `garder` is passed down rather than asked here, since the answer may differ for each
            // student of the list.
            return writeServiceStudents(dao, c, eleves, garder);
        });
    co_return co_await std::move(awaited5);
}

QCoro::Task<void> EleveLocalDataSourceImpl::supprimer(QString id, SyncQueueDao::KeepLocal garder) {
    auto db = database_;
    const ElevesDao dao = elevesDao_;
    auto awaited6 = db->transaction([dao, id = std::move(id), garder = std::move(garder)](sql::Connection& c) {
        if (garder && garder(c, SyncQueueDao::recordKey(QStringLiteral("eleve"), id)))
            return;
        // The links go before the student they name, so that no link is ever left pointing at a
        // missing row.
        dao.deleteLiensOfEleve(c, id);
        dao.deleteById(c, id);
    });
    co_await std::move(awaited6);
}

QCoro::Task<void> EleveLocalDataSourceImpl::retirerRefuse(QString id, SyncQueueDao::KeepLocal garder) {
    auto db = database_;
    const ElevesDao dao = elevesDao_;
    auto retrait = db->transaction([dao, id = std::move(id), garder = std::move(garder)](sql::Connection& c) {
        if (garder && garder(c, SyncQueueDao::recordKey(QStringLiteral("eleve"), id)))
            return;
        // Unlike in `supprimer`, both deletions run inside moveStudent, which needs the student's
        // row still present when it starts in order to know which class loses him.
        ClassesDao::moveStudent(c, id, [&] {
            dao.deleteLiensOfEleve(c, id);
            dao.deleteById(c, id);
        });
    });
    co_await std::move(retrait);
}

QCoro::Task<bool> EleveLocalDataSourceImpl::mettreAJourStatut(QString id, QString statut,
                                                              MemeTransaction aussi) {
    auto db = database_;
    const ElevesDao dao = elevesDao_;
    auto awaited7 = db->transaction(
        [dao, id = std::move(id), statut = std::move(statut), aussi = std::move(aussi)](sql::Connection& c) {
            // The number of updated rows tells whether the student exists: for an unknown id it is
            // 0 and the result is false. `aussi` runs in either case, so a caller must not take
            // its effects as proof that the student was found.
            const bool trouve = dao.updateStatut(c, id, statut) > 0;
            if (aussi)
                aussi(c);
            return trouve;
        });
    co_return co_await std::move(awaited7);
}

} // namespace korvane
