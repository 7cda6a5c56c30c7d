/*
 * Reads and writes subjects, periods, class assignments and grades in the local database, turning
 * rows into entities on the way out and entities into companions on the way in. Simple reads go
 * through the DAO's own tasks; work of several steps runs as one job on a single connection. Lists
 * being cached tolerate refused rows and report them as Refus, while the user's own writes succeed
 * or fail as a whole, together with the queue entries passed in. The garder callbacks let local
 * changes hold back a write or a deletion.
 */
#include "features/bulletins/data/datasources/bulletins_local_data_source.h"

#include "core/sync/waiting_changes.h"
#include "features/bulletins/data/models/bulletins_mappers.h"

#include <exception>

namespace korvane {

// (Every await is on a named task: g++ 12 destroys temporaries of an awaited expression twice.)

namespace {

// The entity type follows from the mapper's overload for the row. rows.front() stands inside
// decltype and is not evaluated, so an empty list is fine and gives an empty result.
template <typename Row> auto enEntitesBulletinsLocal(const std::vector<Row>& rows) {
    using Entite = decltype(BulletinsRowMapper::toEntity(rows.front()));
    std::vector<Entite> out;
    out.reserve(rows.size());
    for (const Row& row : rows)
        out.push_back(BulletinsRowMapper::toEntity(row));
    return out;
}

// One transaction for the list, one savepoint per row (the DAO's own), so a refused row costs
// only itself. Inside a job the store raises its own exception types, hence std::exception.
// A subject or period put back after a refused change: `avant` with the changes still on their way
// laid over it, each holding as before it the record laid so far; none given, the record goes
// unless `garder` keeps it.
template <typename Table, typename Dto, typename Upsert>
void retablirEnregistrement(sql::Connection& c, const QString& type, const QString& id,
                            std::optional<Dto> avant, const nlohmann::ordered_json& refuse,
                            const SyncQueueDao::KeepLocal& garder, const Upsert& upsert) {
    // With no earlier state to return to, the row is deleted, unless garder claims the record
    // under its queue key. An empty garder claims nothing, so the row then goes.
    if (!avant) {
        if (!garder || !garder(c, SyncQueueDao::recordKey(type, id)))
            c.deleteWhere<Table>(sql::eq(QStringLiteral("id"), id));
        return;
    }
    // avant is moved from here and must not be used afterwards; the result takes its place.
    const std::optional<Dto> aEcrire =
        underWaitingChanges(c, type, std::move(*avant), refuse, garder);
    // An empty result writes nothing and leaves the stored row as it is.
    if (aEcrire)
        upsert(*aEcrire);
}

template <typename Entite, typename Ecrire>
BulletinsLocalDataSource::Refus ecrireLigneParLigne(sql::Connection& c, const std::vector<Entite>& entites,
                                                    const Ecrire& ecrire) {
    // One pair of id and error text for each row that failed. With three entities of which the
    // second throws, the first and third are written and refus holds one pair. An empty list means
    // that nothing was refused.
    BulletinsLocalDataSource::Refus refus;
    for (const Entite& entite : entites) {
        try {
            // The exception is caught inside the loop, so it does not reach the surrounding
            // transaction and undo the rows already written. This relies on ecrire leaving nothing
            // behind when it throws.
            ecrire(c, entite);
        } catch (const std::exception& e) {
            refus.emplace_back(entite.id, QString::fromUtf8(e.what()));
        }
    }
    return refus;
}

template <typename Entite, typename Ecrire>
QCoro::Task<BulletinsLocalDataSource::Refus> cacherListe(std::shared_ptr<AppDatabase> db,
                                                         std::vector<Entite> entites, Ecrire ecrire) {
    // The list and the writer move into the job, which therefore depends on nothing of the
    // caller's. The db parameter lives in the coroutine's frame and keeps the database open until
    // the job has ended.
    auto job = db->transaction([entites = std::move(entites), ecrire](sql::Connection& c) {
        return ecrireLigneParLigne(c, entites, ecrire);
    });
    co_return co_await std::move(job);
}

// The same for long lists: every row under one savepoint, which a row-level savepoint each would
// cost several times over; only when a row is refused is the list written again row by row.
template <typename Entite, typename EcrireEnBloc, typename Ecrire>
QCoro::Task<BulletinsLocalDataSource::Refus> cacherLongueListe(std::shared_ptr<AppDatabase> db,
                                                               std::vector<Entite> entites,
                                                               EcrireEnBloc enBloc, Ecrire ecrire) {
    // Two writers are needed: enBloc for the fast pass, where the block's savepoint protects all
    // the rows, and ecrire for the second pass, where each row must be able to fail alone.
    auto job = db->transaction([entites = std::move(entites), enBloc, ecrire](sql::Connection& c) {
        try {
            // The try stands outside this nested transaction: the exception has to leave it for
            // the savepoint to be rolled back, and is caught before it reaches the outer one.
            c.transaction([&](sql::Connection& t) {
                for (const Entite& entite : entites)
                    enBloc(t, entite);
            });
            // Reaching this point means that no row threw, so there is nothing to report.
            return BulletinsLocalDataSource::Refus{};
        } catch (const std::exception&) {
            // The savepoint is rolled back: nothing of the block stays.
        }
        // Starts again from the first row, since the rollback also removed the rows that were
        // fine. With 500 rows and one refused, the block is undone, then 499 are written and one
        // is reported.
        return ecrireLigneParLigne(c, entites, ecrire);
    });
    co_return co_await std::move(job);
}

} // namespace

// dao_ is built from *database_, so database_ has to be initialised first. Members are initialised
// in the order the class declares them, not in the order written here.
BulletinsLocalDataSourceImpl::BulletinsLocalDataSourceImpl(std::shared_ptr<AppDatabase> database)
    : database_(std::move(database))
    , dao_(*database_) {}

QCoro::Task<std::vector<Matiere>> BulletinsLocalDataSourceImpl::listerMatieres() {
    // Holds the database in the coroutine's frame until the read has finished, even if this data
    // source is destroyed meanwhile. The other reads below do the same.
    auto db = database_;
    auto lecture = dao_.listerMatieres();
    const std::vector<MatiereRow> rows = co_await std::move(lecture);
    co_return enEntitesBulletinsLocal(rows);
}

QCoro::Task<std::vector<PeriodeEvaluation>>
BulletinsLocalDataSourceImpl::listerPeriodes(QString anneeAcademique) {
    auto db = database_;
    auto lecture = dao_.listerPeriodes(std::move(anneeAcademique));
    const std::vector<PeriodeEvaluationRow> rows = co_await std::move(lecture);
    co_return enEntitesBulletinsLocal(rows);
}

QCoro::Task<std::vector<MatiereClasse>>
BulletinsLocalDataSourceImpl::listerAffectationsClasse(QString classeId, QString anneeAcademique) {
    auto db = database_;
    // The DAO takes the year before the class, the reverse of this method. Both are plain strings,
    // so swapping them would compile and simply look for the wrong rows.
    auto lecture = dao_.listerAffectationsClasse(std::move(anneeAcademique), std::move(classeId));
    const std::vector<MatiereClasseRow> rows = co_await std::move(lecture);
    co_return enEntitesBulletinsLocal(rows);
}

QCoro::Task<std::vector<Note>>
BulletinsLocalDataSourceImpl::listerNotesParAffectation(QString matiereClasseId, QString periodeId) {
    auto db = database_;
    auto lecture = dao_.listerNotesParAffectation(std::move(matiereClasseId), std::move(periodeId));
    const std::vector<NoteRow> rows = co_await std::move(lecture);
    co_return enEntitesBulletinsLocal(rows);
}

QCoro::Task<std::optional<PeriodeEvaluation>> BulletinsLocalDataSourceImpl::obtenirPeriode(QString id) {
    auto db = database_;
    auto lecture = dao_.findPeriodeById(std::move(id));
    const std::optional<PeriodeEvaluationRow> row = co_await std::move(lecture);
    // An unknown id is an ordinary answer here, not an error.
    if (!row)
        co_return std::nullopt;
    co_return BulletinsRowMapper::toEntity(*row);
}

QCoro::Task<std::optional<Matiere>> BulletinsLocalDataSourceImpl::obtenirMatiere(QString id) {
    auto db = database_;
    auto lecture = dao_.findMatiereById(std::move(id));
    const std::optional<MatiereRow> row = co_await std::move(lecture);
    if (!row)
        co_return std::nullopt;
    co_return BulletinsRowMapper::toEntity(*row);
}

QCoro::Task<std::vector<Note>> BulletinsLocalDataSourceImpl::listerNotesEleve(QString eleveId,
                                                                              QString periodeId) {
    auto db = database_;
    auto lecture = dao_.listerNotesEleve(std::move(eleveId), std::move(periodeId));
    const std::vector<NoteRow> rows = co_await std::move(lecture);
    co_return enEntitesBulletinsLocal(rows);
}

QCoro::Task<std::vector<Note>> BulletinsLocalDataSourceImpl::listerNotesClassePeriode(QString classeId,
                                                                                      QString periodeId) {
    auto db = database_;
    auto lecture = dao_.listerNotesClassePeriode(std::move(classeId), std::move(periodeId));
    const std::vector<NoteRow> rows = co_await std::move(lecture);
    co_return enEntitesBulletinsLocal(rows);
}

QCoro::Task<std::vector<QString>> BulletinsLocalDataSourceImpl::elevesIdsDeClasse(QString classeId) {
    auto db = database_;
    auto lecture = dao_.elevesDeClasse(std::move(classeId));
    const std::vector<EleveRow> rows = co_await std::move(lecture);
    std::vector<QString> ids;
    ids.reserve(rows.size());
    // Keeps the order in which the DAO returned the pupils.
    for (const EleveRow& row : rows)
        ids.push_back(row.id());
    co_return ids;
}

QCoro::Task<DonneesBulletin> BulletinsLocalDataSourceImpl::lireDonneesBulletin(QString eleveId,
                                                                               QString classeId,
                                                                               PeriodeEvaluation periode) {
    // The job gets its own copy of the DAO, so it does not need this object while it runs.
    const BulletinsDao dao = dao_;
    // All the reads of a report share one job and one connection, instead of a round trip through
    // the event loop for each. The whole period is captured because both its id and its school
    // year are used.
    auto job = database_->run([dao, eleveId = std::move(eleveId), classeId = std::move(classeId),
                               periode = std::move(periode)](sql::Connection& c) {
        DonneesBulletin donnees;
        const auto affectations = dao.listerAffectationsClasse(c, periode.anneeAcademique, classeId);
        // A class without assignments in the period's school year gives an empty result: neither
        // the pupil's grades nor the class size is read.
        if (affectations.empty())
            return donnees;
        donnees.notesEleve = enEntitesBulletinsLocal(dao.listerNotesEleve(c, eleveId, periode.id));
        // The class figures and the subjects of every assignment in one read each, not one each.
        std::vector<QString> ids;
        ids.reserve(affectations.size());
        for (const MatiereClasseRow& row : affectations)
            ids.push_back(row.id());
        // The two lookups have different keys: the figures go by assignment id, the subjects by
        // subject id.
        const auto figures = dao.statistiquesAffectations(c, ids, periode.id);
        const auto matieres = dao.matieresDesAffectations(c, affectations);
        donnees.affectations.reserve(affectations.size());
        for (const MatiereClasseRow& row : affectations) {
            AffectationBulletin a{BulletinsRowMapper::toEntity(row)};
            // An assignment whose subject is not found stays in the list, without subject or
            // figures. For two assignments of which only the first has its subject stored, the
            // result has two entries, and the second carries the assignment alone.
            if (const auto matiere = matieres.find(a.affectation.matiereId); matiere != matieres.end()) {
                a.matiere = BulletinsRowMapper::toEntity(matiere->second);
                // An assignment may have no figures for this period; its statistics then keep
                // their initial value.
                if (const auto stats = figures.find(a.affectation.id); stats != figures.end())
                    a.statistiques = {stats->second.moyenne, stats->second.min, stats->second.max};
            }
            donnees.affectations.push_back(std::move(a));
        }
        donnees.effectif = dao.effectifClasse(c, classeId);
        return donnees;
    });
    co_return co_await std::move(job);
}

// Collects what a class ranking needs: the assignments with a known subject and the grades of the
// whole class for the period.
QCoro::Task<DonneesClassement>
BulletinsLocalDataSourceImpl::lireDonneesClassement(QString classeId, PeriodeEvaluation periode) {
    const BulletinsDao dao = dao_;
    auto job = database_->run(
        [dao, classeId = std::move(classeId), periode = std::move(periode)](sql::Connection& c) {
            DonneesClassement donnees;
            const auto affectations = dao.listerAffectationsClasse(c, periode.anneeAcademique, classeId);
            const auto matieres = dao.matieresDesAffectations(c, affectations);
            // Unlike lireDonneesBulletin(), this drops an assignment whose subject is not found.
            // With three assignments and one subject missing, two remain.
            for (const MatiereClasseRow& row : affectations)
                if (matieres.contains(row.matiereId()))
                    donnees.affectations.push_back(BulletinsRowMapper::toEntity(row));
            // When no assignment is left the grades are not read, and the result stays empty.
            if (!donnees.affectations.empty()) {
                // Dates, authors and remarks play no part in a ranking: not read.
                auto notes = dao.notesClassePeriodePourClassement(c, classeId, periode.id);
                donnees.notesClasse.reserve(notes.size());
                // The rows are a local list that is not used again, so their strings are moved out
                // rather than copied.
                for (NoteClassement& n : notes)
                    donnees.notesClasse.push_back(
                        NoteClasse{std::move(n.eleveId), std::move(n.matiereClasseId), n.valeur, n.absent});
            }
            return donnees;
        });
    co_return co_await std::move(job);
}

namespace {

// Written on the id with the queue's entries, unless another row holds the natural key.
template <typename Upsert>
bool ecrireSurId(sql::Connection& c, Upsert upsert, const BulletinsLocalDataSource::MemeTransaction& entrees) {
    // The row and the queue's entries are kept or undone together: if entrees throws, the row is
    // rolled back too, and no change stays stored without its entry. A false result means that
    // nothing was written and that entrees did not run. An empty entrees is allowed and leaves the
    // row alone.
    return c.transaction([&](sql::Connection& t) {
        const bool ecrit = upsert(t);
        if (ecrit && entrees)
            entrees(t);
        return ecrit;
    });
}

} // namespace

QCoro::Task<bool> BulletinsLocalDataSourceImpl::ecrireMatiere(Matiere matiere, MemeTransaction entrees) {
    const BulletinsDao dao = dao_;
    // run() is enough here because ecrireSurId() opens the transaction itself.
    auto job = database_->run([dao, matiere = std::move(matiere), entrees = std::move(entrees)](sql::Connection& c) {
        return ecrireSurId(
            c,
            [&](sql::Connection& t) {
                // The lambda may capture by reference: it is called before the job returns, while
                // matiere and dao still live in the job's closure.
                return dao.upsertMatiereUnlessKeyTaken(t, MatiereEntityMapper::toCompanion(matiere));
            },
            entrees);
    });
    co_return co_await std::move(job);
}

// Same course as ecrireMatiere(): false when another period holds the natural key, and in that
// case no entry is queued.
QCoro::Task<bool> BulletinsLocalDataSourceImpl::ecrirePeriode(PeriodeEvaluation periode, MemeTransaction entrees) {
    const BulletinsDao dao = dao_;
    auto job = database_->run([dao, periode = std::move(periode), entrees = std::move(entrees)](sql::Connection& c) {
        return ecrireSurId(
            c,
            [&](sql::Connection& t) {
                return dao.upsertPeriodeUnlessKeyTaken(t, PeriodeEntityMapper::toCompanion(periode));
            },
            entrees);
    });
    co_return co_await std::move(job);
}

// Puts a subject back after its change was refused. The deletion or the rewrite runs in one
// transaction, and garder is asked on that same connection.
QCoro::Task<void> BulletinsLocalDataSourceImpl::retablirMatiere(QString id, std::optional<Matiere> avant,
                                                                nlohmann::ordered_json refuse,
                                                                SyncQueueDao::KeepLocal garder) {
    const BulletinsDao dao = dao_;
    auto job =
        database_->transaction([dao, id = std::move(id), avant = std::move(avant), refuse = std::move(refuse),
                                garder = std::move(garder)](sql::Connection& c) {
            // The type name goes into the record's queue key and selects the waiting changes, so
            // it must be the one the queue uses for subjects.
            retablirEnregistrement<MatieresTable>(
                c, QStringLiteral("matiere"), id,
                avant ? std::optional(MatiereEntityMapper::toDto(*avant)) : std::nullopt, refuse, garder,
                [&](const MatiereDto& m) {
                    dao.upsertMatiere(c, MatiereEntityMapper::toCompanion(MatiereDtoMapper::toEntity(m)));
                });
        });
    co_await std::move(job);
}

// The period's counterpart of retablirMatiere(), with its own table, queue type and mappers; these
// four have to be changed together.
QCoro::Task<void> BulletinsLocalDataSourceImpl::retablirPeriode(QString id,
                                                                std::optional<PeriodeEvaluation> avant,
                                                                nlohmann::ordered_json refuse,
                                                                SyncQueueDao::KeepLocal garder) {
    const BulletinsDao dao = dao_;
    auto job =
        database_->transaction([dao, id = std::move(id), avant = std::move(avant), refuse = std::move(refuse),
                                garder = std::move(garder)](sql::Connection& c) {
            retablirEnregistrement<PeriodesEvaluationTable>(
                c, QStringLiteral("periode"), id,
                avant ? std::optional(PeriodeEntityMapper::toDto(*avant)) : std::nullopt, refuse, garder,
                [&](const PeriodeEvaluationDto& p) {
                    // Written by id with the plain upsert, not by natural key as cacherPeriode()
                    // does, because the record being restored is already known.
                    dao.upsertPeriode(c, PeriodeEntityMapper::toCompanion(PeriodeDtoMapper::toEntity(p)));
                });
        });
    co_await std::move(job);
}

QCoro::Task<bool> BulletinsLocalDataSourceImpl::cacherMatiere(Matiere matiere,
                                                              SyncQueueDao::KeepLocal garder) {
    auto db = database_;
    // Goes by natural key, so a subject that is already stored can be recognised by more than its
    // id. The DAO's answer is returned unchanged.
    auto ecriture =
        dao_.upsertMatiereByNaturalKey(MatiereEntityMapper::toCompanion(matiere), std::move(garder));
    co_return co_await std::move(ecriture);
}

QCoro::Task<bool> BulletinsLocalDataSourceImpl::cacherPeriode(PeriodeEvaluation periode,
                                                              SyncQueueDao::KeepLocal garder) {
    auto db = database_;
    // Same as for a subject: garder moves into the DAO's task, which has to own it because the
    // write happens later.
    auto ecriture =
        dao_.upsertPeriodeByNaturalKey(PeriodeEntityMapper::toCompanion(periode), std::move(garder));
    co_return co_await std::move(ecriture);
}

QCoro::Task<BulletinsLocalDataSource::Refus>
BulletinsLocalDataSourceImpl::cacherMatieres(std::vector<Matiere> matieres, SyncQueueDao::KeepLocal garder) {
    const BulletinsDao dao = dao_;
    // The writer holds its own copy of garder, since it is called once for each subject, long
    // after this method's first lines have run. A refused subject lands in the returned list and
    // does not stop the others.
    auto job =
        cacherListe(database_, std::move(matieres), [dao, garder](sql::Connection& c, const Matiere& m) {
            dao.upsertMatiereByNaturalKey(c, MatiereEntityMapper::toCompanion(m), garder);
        });
    co_return co_await std::move(job);
}

QCoro::Task<BulletinsLocalDataSource::Refus>
BulletinsLocalDataSourceImpl::cacherPeriodes(std::vector<PeriodeEvaluation> periodes,
                                             SyncQueueDao::KeepLocal garder) {
    const BulletinsDao dao = dao_;
    // Periods go row by row like the subjects; the block pass of cacherLongueListe() is kept for
    // the grades.
    auto job = cacherListe(database_, std::move(periodes),
                           [dao, garder](sql::Connection& c, const PeriodeEvaluation& p) {
                               dao.upsertPeriodeByNaturalKey(c, PeriodeEntityMapper::toCompanion(p), garder);
                           });
    co_return co_await std::move(job);
}

QCoro::Task<BulletinsLocalDataSource::Refus>
BulletinsLocalDataSourceImpl::cacherAffectations(std::vector<MatiereClasse> affectations) {
    const BulletinsDao dao = dao_;
    // Assignments take no garder, so no local change can hold one of these rows back.
    auto job =
        cacherListe(database_, std::move(affectations), [dao](sql::Connection& c, const MatiereClasse& a) {
            dao.upsertAffectationByNaturalKey(c, MatiereClasseEntityMapper::toCompanion(a));
        });
    co_return co_await std::move(job);
}

QCoro::Task<BulletinsLocalDataSource::Refus>
BulletinsLocalDataSourceImpl::cacherNotes(std::vector<Note> notes, SyncQueueDao::KeepLocal garder) {
    const BulletinsDao dao = dao_;
    // The first writer serves the block pass, where the shared savepoint stands in for one per
    // row; the second serves the pass row by row. Both get the same garder, so a grade held back
    // in one pass is also held back in the other. The unguarded call must not move to the second
    // pass, where a failing row has to undo itself.
    auto job = cacherLongueListe(
        database_, std::move(notes),
        [dao, garder](sql::Connection& c, const Note& n) {
            dao.upsertNoteByNaturalKeyUnguarded(c, NoteEntityMapper::toCompanion(n), garder);
        },
        [dao, garder](sql::Connection& c, const Note& n) {
            dao.upsertNoteByNaturalKey(c, NoteEntityMapper::toCompanion(n), garder);
        });
    co_return co_await std::move(job);
}

QCoro::Task<bool> BulletinsLocalDataSourceImpl::grilleRepondue(QString matiereClasseId, QString periodeId) {
    // Asks with the same pair, assignment and period, that noterGrilleRepondue() passes when it
    // records an answer.
    auto lecture = dao_.gridAnswered(std::move(matiereClasseId), std::move(periodeId));
    co_return co_await std::move(lecture);
}

QCoro::Task<void> BulletinsLocalDataSourceImpl::noterGrilleRepondue(QString matiereClasseId, QString periodeId) {
    auto ecriture = dao_.noteGridAnswered(std::move(matiereClasseId), std::move(periodeId));
    co_await std::move(ecriture);
}

// Writes a set of grades all or nothing. Unlike cacherNotes(), it catches no exception: one
// refused grade undoes the whole set and the error reaches the caller.
QCoro::Task<void> BulletinsLocalDataSourceImpl::upsertNotesEnLot(std::vector<Note> notes, MemeTransaction aussi) {
    std::vector<NotesTableCompanion> lignes;
    // The companions are prepared before the job starts, so the transaction does nothing but
    // write.
    lignes.reserve(notes.size());
    for (const Note& note : notes)
        lignes.push_back(NoteEntityMapper::toCompanion(note));
    const BulletinsDao dao = dao_;
    auto db = database_;
    auto job =
        db->transaction([dao, lignes = std::move(lignes), aussi = std::move(aussi)](sql::Connection& c) {
            dao.upsertNotesEnLot(c, lignes);
            // Runs after the grades in the same transaction, so a failure in it undoes them as
            // well. It may be empty.
            if (aussi)
                aussi(c);
        });
    co_await std::move(job);
}

QCoro::Task<void> BulletinsLocalDataSourceImpl::retirerNote(QString eleveId, QString matiereClasseId,
                                                           QString periodeId, SyncQueueDao::KeepLocal garder) {
    auto db = database_;
    // The check and the deletion share one transaction, so the answer garder gives still holds
    // when the row is deleted.
    auto job = db->transaction([eleveId = std::move(eleveId), matiereClasseId = std::move(matiereClasseId),
                                periodeId = std::move(periodeId), garder = std::move(garder)](sql::Connection& c) {
        // A grade has no id here: pupil, assignment and period identify it, both in the queue's
        // key and in the query. When garder claims it, the row stays.
        if (garder && garder(c, SyncQueueDao::gradeKey(eleveId, matiereClasseId, periodeId)))
            return;
        // The values are bound in the order of the question marks. A grade that is not stored
        // matches no row, and the deletion then changes nothing.
        c.execute(QStringLiteral("DELETE FROM \"notes\" WHERE \"eleve_id\" = ? AND \"matiere_classe_id\" = ? AND "
                                 "\"periode_id\" = ?"),
                  {eleveId, matiereClasseId, periodeId});
    });
    co_await std::move(job);
}

} // namespace korvane
