/*
 * Keeps classes and the class assignment of students in the local database, as coroutines over two
 * DAOs bound to one shared AppDatabase. Plain reads await a DAO query and map its rows to
 * entities. Writes hand a closure to a database transaction; there `garder`, asked with the
 * record's queue key, can hold back a record whose local change still waits, and `aussi` adds the
 * caller's own statements to the same commit. A database error normally reaches the caller, but
 * the two class list writers catch a refused class so that the others still go in.
 */
#include "features/classes/data/datasources/classe_local_data_source.h"

#include "core/database/daos/dao_support.h"
#include "core/school_register/eleve_mappers.h"
#include "core/school_register/eleves_recus.h"
#include "core/school_register/etablissement_provisoire.h"
#include "core/sync/waiting_changes.h"
#include "features/classes/data/models/classe_mappers.h"

#include <QSet>

namespace korvane {

// (Every await is on a named task: g++ 12 destroys temporaries of an awaited expression twice.)

namespace {

// Shared by the two plain roster reads. Rows keep the order of the query, and no rows give an
// empty vector.
std::vector<Eleve> sansParents(const std::vector<EleveRow>& rows) {
    std::vector<Eleve> eleves;
    eleves.reserve(rows.size());
    for (const EleveRow& row : rows)
        eleves.push_back(EleveRowMapper::toEntityWithoutParents(row));
    return eleves;
}

// The key `garder` is asked with. It has to be built by SyncQueueDao::recordKey with the same type
// word as the queue's entries for classes, otherwise a waiting change would go unnoticed and be
// overwritten.
QString cleClasseLocale(const QString& id) {
    return SyncQueueDao::recordKey(QStringLiteral("classe"), id);
}

// The student counterpart, used only when a received roster is merged with the local one.
QString cleEleveLocal(const QString& id) {
    return SyncQueueDao::recordKey(QStringLiteral("eleve"), id);
}

// The state before, then the students moved into the class (`affecter`) or out of any, with
// `aussi`, in one transaction.
QCoro::Task<EtatClasse> deplacerEleves(std::shared_ptr<AppDatabase> db, ClassesDao dao, QString classeId,
                                       QStringList eleveIds, bool affecter,
                                       ClasseLocalDataSource::MemeTransaction aussi) {
    // The closure owns its ids, flag, callback and DAO copy, so it refers to nothing in this
    // coroutine's frame.
    auto deplacement = db->transaction([dao, classeId = std::move(classeId), eleveIds = std::move(eleveIds),
                                        affecter, aussi = std::move(aussi)](sql::Connection& c) {
        // Read before the update: afterwards the students' former classes could no longer be told
        // from the store.
        EtatClasse avant = dao.lireEtat(c, classeId, eleveIds);
        if (affecter)
            dao.affecterEleves(c, classeId, eleveIds);
        else
            dao.desaffecterEleves(c, classeId, eleveIds);
        // An empty std::function throws when called, hence the test. Being last and inside the
        // transaction, a throw from `aussi` also undoes the move.
        if (aussi)
            aussi(c);
        return avant;
    });
    co_return co_await std::move(deplacement);
}

} // namespace

// The DAOs are built from the member, since the parameter has already been moved from. This relies
// on `database_` being declared before them in the class and on the pointer not being null.
ClasseLocalDataSourceImpl::ClasseLocalDataSourceImpl(std::shared_ptr<AppDatabase> database)
    : database_(std::move(database))
    , classesDao_(*database_)
    , elevesDao_(*database_) {}

QCoro::Task<std::vector<Classe>> ClasseLocalDataSourceImpl::rechercher(ClasseFilterCriteria criteres) {
    // The DAO is copied into the coroutine frame, so nothing after the await goes through `this`.
    // The other methods do the same.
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
    // An unknown id is a normal answer here, not an error.
    if (!row)
        co_return std::nullopt;
    co_return ClasseRowMapper::toEntity(*row);
}

QCoro::Task<bool> ClasseLocalDataSourceImpl::cacherClasse(Classe classe, MemeTransaction aussi,
                                                          SyncQueueDao::KeepLocal garder) {
    auto db = database_;
    const ClassesDao dao = classesDao_;
    // The companion is made while the closure is being built, so a class that cannot be converted
    // raises before the transaction is asked for.
    auto awaited3 =
        db->transaction([dao, id = classe.id, companion = ClasseEntityMapper::toCompanion(classe),
                         aussi = std::move(aussi), garder = std::move(garder)](sql::Connection& c) {
            // Asked on the transaction's own connection, so the answer and the write belong to the
            // same state of the store. Without a `garder` the class is written unconditionally.
            const bool ecrit = !garder || !garder(c, cleClasseLocale(id));
            if (ecrit)
                dao.write(c, companion, ClassesDao::HeadCount::service);
            // Runs even when the class was kept and not written; a caller that needs to know looks
            // at the returned flag.
            if (aussi)
                aussi(c);
            return ecrit;
        });
    co_return co_await std::move(awaited3);
}

QCoro::Task<void> ClasseLocalDataSourceImpl::remettreClasse(ClasseDto classe, nlohmann::ordered_json refusee,
                                                            SyncQueueDao::KeepLocal garder,
                                                            ClassesDao::HeadCount compte) {
    auto db = database_;
    const ClassesDao dao = classesDao_;
    auto ecriture = db->transaction([dao, classe = std::move(classe), refusee = std::move(refusee),
                                     garder = std::move(garder), compte](sql::Connection& c) {
        // Gives the record to write, with the waiting changes laid over it, or nothing when the
        // store's row must stay. `classe` itself is left untouched, which lets its head count be
        // put back below: if the service says 28 and a waiting edit carried 30, the record goes on
        // with 28.
        std::optional<ClasseDto> aEcrire =
            underWaitingChanges(c, QStringLiteral("classe"), classe, refusee, garder);
        if (!aEcrire)
            return;
        // Not the count an edit carried.
        aEcrire->effectifActuel = classe.effectifActuel;
        dao.write(c, ClasseDtoMapper::toCompanion(*aEcrire), compte);
    });
    co_await std::move(ecriture);
}

QCoro::Task<std::optional<Classe>> ClasseLocalDataSourceImpl::enregistrer(Classe classe, bool modification,
                                                                          bool avecActif,
                                                                          MemeTransaction aussi) {
    auto db = database_;
    const ClassesDao dao = classesDao_;
    // The lambda is mutable because the active flag of its own copy of the class may be replaced
    // before the write.
    auto awaited4 = db->transaction([dao, classe = std::move(classe), modification, avecActif,
                                     aussi = std::move(aussi)](sql::Connection& c) mutable {
        std::optional<Classe> avant;
        // Looked up in the same transaction as the write, so `avant` is exactly what the write
        // replaces. It stays empty when the store did not hold the class.
        if (const auto row = dao.findById(c, classe.id))
            avant = ClasseRowMapper::toEntity(*row);
        // Only an edit of a class already held takes over the stored flag. For example, a class
        // archived here (actif false) and edited with actif true but `avecActif` false is written
        // with false. A creation, or an edit of a class the store lacks, keeps the flag it came
        // with.
        if (modification && avant && !avecActif)
            classe.actif = avant->actif;
        // Converted only now, unlike in cacherClasse, because the companion must carry the flag
        // settled just above.
        dao.write(c, ClasseEntityMapper::toCompanion(classe), ClassesDao::HeadCount::store);
        if (aussi)
            aussi(c);
        return avant;
    });
    co_return co_await std::move(awaited4);
}

// The integrity check runs on every class before the batch, so one record the store cannot hold
// no longer blocks the whole list.
QCoro::Task<std::vector<ClasseLocalDataSource::Refus>>
ClasseLocalDataSourceImpl::cacherListeClasses(std::vector<Classe> classes, SyncQueueDao::KeepLocal garder) {
    std::vector<Refus> refus;
    // An empty list opens no transaction.
    if (classes.empty())
        co_return refus;
    std::vector<ClassesTableCompanion> lignes;
    lignes.reserve(classes.size());
    for (const Classe& classe : classes) {
        // Both the conversion and the check may raise. A refused class goes to `refus` and the
        // loop continues: of three classes with a bad second one, two lines are written and one
        // refusal is returned. Exceptions other than SqlException end the whole call.
        try {
            ClassesTableCompanion ligne = ClasseEntityMapper::toCompanion(classe);
            // Only the check's throw matters, so the map it builds is dropped.
            static_cast<void>(dao::checkedMap(ligne, true));
            lignes.push_back(std::move(ligne));
        } catch (const sql::SqlException& e) {
            refus.emplace_back(classe.id, QString::fromUtf8(e.what()));
        }
    }
    auto db = database_;
    const ClassesDao dao = classesDao_;
    // No error is caught inside this batch: a statement that fails here undoes the whole list and
    // raises to the caller, instead of adding to `refus`.
    auto awaited5 =
        db->transaction([dao, lignes = std::move(lignes), garder = std::move(garder)](sql::Connection& c) {
            // Read once before the first write, so the same map serves the whole list and is not
            // affected by the lines written meanwhile.
            const std::map<QString, qint64> enAvance = ClassesDao::countsAhead(c);
            for (const ClassesTableCompanion& ligne : lignes) {
                // A kept class is passed over silently; it is not a refusal and does not appear in
                // the result.
                if (!garder || !garder(c, cleClasseLocale(ligne.id.value())))
                    dao.writeFromService(c, ligne, enAvance);
            }
        });
    co_await std::move(awaited5);
    co_return refus;
}

QCoro::Task<void> ClasseLocalDataSourceImpl::supprimerDefinitivement(QString id, SyncQueueDao::KeepLocal garder) {
    auto db = database_;
    const ClassesDao dao = classesDao_;
    auto awaited5 = db->transaction([dao, id = std::move(id), garder = std::move(garder)](sql::Connection& c) {
        // The question and the deletion share a transaction, so no change can be queued between
        // the two.
        if (!garder || !garder(c, cleClasseLocale(id)))
            dao.deleteById(c, id);
    });
    co_await std::move(awaited5);
}

QCoro::Task<EtatClasse> ClasseLocalDataSourceImpl::desactiver(QString id, MemeTransaction aussi) {
    auto db = database_;
    const ClassesDao dao = classesDao_;
    auto awaited6 = db->transaction([dao, id = std::move(id), aussi = std::move(aussi)](sql::Connection& c) {
        // No student ids are passed, as archiving moves nobody; read first so that it still shows
        // the class before the change.
        EtatClasse avant = dao.lireEtat(c, id, {});
        dao.desactiver(c, id);
        if (aussi)
            aussi(c);
        return avant;
    });
    co_return co_await std::move(awaited6);
}

QCoro::Task<EtatClasse> ClasseLocalDataSourceImpl::affecterEleves(QString classeId, QStringList eleveIds,
                                                                  MemeTransaction aussi) {
    // Not a coroutine itself: the arguments move into the helper's by-value parameters, which live
    // in its frame along with a shared owner of the database until the task ends.
    return deplacerEleves(database_, classesDao_, std::move(classeId), std::move(eleveIds), true,
                          std::move(aussi));
}

QCoro::Task<EtatClasse> ClasseLocalDataSourceImpl::desaffecterEleves(QString classeId, QStringList eleveIds,
                                                                     MemeTransaction aussi) {
    return deplacerEleves(database_, classesDao_, std::move(classeId), std::move(eleveIds), false,
                          std::move(aussi));
}

QCoro::Task<std::vector<ClasseLocalDataSource::Refus>>
ClasseLocalDataSourceImpl::cacherEleves(std::vector<EleveDto> eleves, SyncQueueDao::KeepLocal garder) {
    auto db = database_;
    const ElevesDao dao = elevesDao_;
    auto ecriture =
        db->transaction([dao, eleves = std::move(eleves), garder = std::move(garder)](sql::Connection& c) {
            // The refusals become the transaction's result and so reach the caller without any
            // shared variable.
            return writeServiceStudents(dao, c, eleves, garder);
        });
    co_return co_await std::move(ecriture);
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

QCoro::Task<std::vector<Eleve>> ClasseLocalDataSourceImpl::rosterGardant(std::vector<Eleve> recus, QString id,
                                                                         bool deClasse,
                                                                         SyncQueueDao::KeepLocal garder) {
    // With nothing to protect, the service's roster stands as received and the store is not read.
    if (!garder)
        co_return recus;
    auto db = database_;
    const ElevesDao dao = elevesDao_;
    // Merges two sources. Suppose the service sends A, B and C for a class, while B was moved out
    // and D moved in here, both changes still waiting: the result is A, C, D. A local student E
    // whom the service no longer lists and `garder` does not keep is left out.
    auto awaited13 = db->run([dao, recus = std::move(recus), id = std::move(id), deClasse,
                              garder = std::move(garder)](sql::Connection& c) {
        // Where the store puts a student: in this roster or not.
        const auto dansCeRoster = [&](const EleveRow& row) {
            // A student without class never matches a class id; for the other roster, having no
            // class is not enough, the establishment must match too.
            return deClasse ? row.classeId() == id : (!row.classeId() && row.etablissementId() == id);
        };
        std::vector<Eleve> roster;
        roster.reserve(recus.size());
        QSet<QString> recuIds;
        for (const Eleve& eleve : recus) {
            // Noted for all received students, even those dropped below. Without it a kept student
            // present in both lists would be added again by the second loop.
            recuIds.insert(eleve.id);
            // The store is consulted only for kept students. A kept one it does not hold gives no
            // row and falls back to the service's version.
            const std::optional<EleveRow> row =
                garder(c, cleEleveLocal(eleve.id)) ? dao.findById(c, eleve.id) : std::nullopt;
            if (!row)
                roster.push_back(eleve);
            else if (dansCeRoster(*row))
                roster.push_back(EleveRowMapper::toEntityWithoutParents(*row));
        }
        // Second pass, for students whom a waiting change puts in this roster but whom the service
        // did not send. They follow the received ones.
        const std::vector<EleveRow> locaux =
            deClasse ? dao.findByClasse(c, id) : dao.findElevesSansClasse(c, id);
        for (const EleveRow& row : locaux) {
            if (!recuIds.contains(row.id()) && garder(c, cleEleveLocal(row.id())))
                roster.push_back(EleveRowMapper::toEntityWithoutParents(row));
        }
        return roster;
    });
    co_return co_await std::move(awaited13);
}

QCoro::Task<std::vector<Classe>> ClasseLocalDataSourceImpl::obtenirClasses() {
    auto db = database_;
    const ClassesDao dao = classesDao_;
    // No filter is applied here: which classes are listed is settled by findAll.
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
QCoro::Task<void> ClasseLocalDataSourceImpl::cacherClassesRecues(std::vector<ClasseDto> classes,
                                                                 SyncQueueDao::KeepLocal garder) {
    auto db = database_;
    const ClassesDao dao = classesDao_;
    auto awaited10 =
        db->transaction([dao, classes = std::move(classes), garder = std::move(garder)](sql::Connection& c) {
            const std::map<QString, qint64> enAvance = ClassesDao::countsAhead(c);
            for (const ClasseDto& classe : classes) {
                // Skipped before the savepoint, so a kept class does not touch its establishment's
                // row either.
                if (garder && garder(c, cleClasseLocale(classe.id)))
                    continue;
                // The try must stay outside the nested transaction: the exception has to leave it
                // for the savepoint to be rolled back, and must stop here for the outer
                // transaction to go on. Unlike cacherListeClasses, the refusal is not reported.
                try {
                    c.transaction([&](sql::Connection& inner) {
                        // Goes in before the class that names this establishment, and is rolled
                        // back with it if the class is refused.
                        inner.upsert(etablissementProvisoire(classe.etablissementId));
                        dao.writeFromService(inner, ClasseDtoMapper::toCompanion(classe), enAvance);
                    });
                } catch (const sql::SqlException&) {
                    // A class the store refuses is left out; the list goes on.
                }
            }
        });
    co_await std::move(awaited10);
}

} // namespace korvane
