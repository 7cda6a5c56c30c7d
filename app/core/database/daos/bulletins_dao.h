#pragma once

#include "core/database/app_database.h"
#include "core/database/daos/sync_queue_dao.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <unordered_map>
#include <vector>

namespace korvane {

// The class statistics of one subject assignment in one period; grades marked absent are left
// out of all four. With no grade counted, the three figures are absent.
struct StatistiquesAffectation {
    qint64 count = 0;
    std::optional<double> max{};
    std::optional<double> min{};
    std::optional<double> moyenne{};
};

// What a class ranking reads of a grade.
struct NoteClassement {
    QString eleveId;
    QString matiereClasseId;
    double valeur = 0;
    bool absent = false;
};

// Subjects, subject assignments, evaluation periods and grades; also reads the enrolled students
// of a class.
//
// Every operation comes in two forms: a task that runs as one job on the database's worker, and
// a plain call over the worker's Connection, for use inside a caller's own job or transaction.
// The object keeps nothing but the database.
class BulletinsDao {
public:
    explicit BulletinsDao(AppDatabase& db)
        : db_(&db) {}

    AppDatabase& attachedDatabase() const { return *db_; }

    // The grids (a class subject in a period) the service answered on this machine, empty ones
    // too: a period without grades yet holds no row of them, yet the store holds its page. Created
    // at every opening that finds the table missing.
    static void createAnsweredGridsOn(sql::Connection& c);
    QCoro::Task<bool> gridAnswered(QString matiereClasseId, QString periodeId) const;
    QCoro::Task<void> noteGridAnswered(QString matiereClasseId, QString periodeId) const;
    MatieresTableTable& matieresTable() const { return db_->matieresTable(); }
    MatieresClassesTableTable& matieresClassesTable() const { return db_->matieresClassesTable(); }
    PeriodesEvaluationTableTable& periodesEvaluationTable() const { return db_->periodesEvaluationTable(); }
    NotesTableTable& notesTable() const { return db_->notesTable(); }
    ElevesTableTable& elevesTable() const { return db_->elevesTable(); }

    // ---- writes: upserts on the id; a clash on the table's other unique key fails ----
    QCoro::Task<qint64> upsertMatiere(MatieresTableCompanion matiere) const;
    qint64 upsertMatiere(sql::Connection& c, const MatieresTableCompanion& matiere) const;

    QCoro::Task<qint64> upsertPeriode(PeriodesEvaluationTableCompanion periode) const;
    qint64 upsertPeriode(sql::Connection& c, const PeriodesEvaluationTableCompanion& periode) const;

    QCoro::Task<qint64> upsertAffectation(MatieresClassesTableCompanion affectation) const;
    qint64 upsertAffectation(sql::Connection& c, const MatieresClassesTableCompanion& affectation) const;

    QCoro::Task<qint64> upsertNote(NotesTableCompanion note) const;
    qint64 upsertNote(sql::Connection& c, const NotesTableCompanion& note) const;

    // ---- writes on the id that leave a taken natural key alone: what the user types ----
    // The upsert on the id, unless another row holds the same natural key (a subject's code and
    // establishment; a period's type, order, year and establishment): then nothing is written
    // and false comes back.
    bool upsertMatiereUnlessKeyTaken(sql::Connection& c, const MatieresTableCompanion& matiere) const;
    bool upsertPeriodeUnlessKeyTaken(sql::Connection& c,
                                     const PeriodesEvaluationTableCompanion& periode) const;

    // ---- writes on the natural keys: what the web service sends or answers ----
    // The upsert on the id, after removing the row that holds the same natural key under
    // another id, so the service's id replaces a client-made one; all in one transaction (a
    // savepoint inside a caller's). Natural keys: code and establishment; subject, class and
    // year; type, order, year and establishment; student, assignment and period. A period that
    // changes id so takes its grades along (notes.periodeId re-pointed; where the new period
    // already holds a grade of the same student and assignment, the re-pointed one wins). A
    // companion that leaves a key column unset is a plain upsert on the id.
    // A subject or a period is left alone when `garder` keeps the store's copy of it (asked with
    // its id, in the same transaction): a change of it is on its way. Gives whether it was written.
    QCoro::Task<bool> upsertMatiereByNaturalKey(MatieresTableCompanion matiere,
                                                SyncQueueDao::KeepLocal garder = {}) const;
    bool upsertMatiereByNaturalKey(sql::Connection& c, const MatieresTableCompanion& matiere,
                                   const SyncQueueDao::KeepLocal& garder = {}) const;

    QCoro::Task<bool> upsertPeriodeByNaturalKey(PeriodesEvaluationTableCompanion periode,
                                                SyncQueueDao::KeepLocal garder = {}) const;
    bool upsertPeriodeByNaturalKey(sql::Connection& c, const PeriodesEvaluationTableCompanion& periode,
                                   const SyncQueueDao::KeepLocal& garder = {}) const;

    QCoro::Task<void> upsertAffectationByNaturalKey(MatieresClassesTableCompanion affectation) const;
    void upsertAffectationByNaturalKey(sql::Connection& c,
                                       const MatieresClassesTableCompanion& affectation) const;

    // A grade is left alone when `garder` keeps the store's copy of it (asked with its
    // SyncQueueDao::gradeKey, in the same transaction): a change of that grade is on its way,
    // whatever id it was made under. Gives whether the grade was written.
    QCoro::Task<bool> upsertNoteByNaturalKey(NotesTableCompanion note, SyncQueueDao::KeepLocal garder = {}) const;
    bool upsertNoteByNaturalKey(sql::Connection& c, const NotesTableCompanion& note,
                                const SyncQueueDao::KeepLocal& garder = {}) const;
    // The same without a savepoint of its own, for a refresh of thousands of grades: only inside
    // a caller's transaction that is rolled back as a whole when one of them fails.
    bool upsertNoteByNaturalKeyUnguarded(sql::Connection& c, const NotesTableCompanion& note,
                                         const SyncQueueDao::KeepLocal& garder = {}) const;

    // INSERT OR REPLACE of every grade in one transaction: a grade replaces the one with its id
    // and the one of the same student, assignment and period. Every companion is checked before
    // anything is written; any failure leaves the grades as they were.
    QCoro::Task<void> upsertNotesEnLot(std::vector<NotesTableCompanion> notes) const;
    void upsertNotesEnLot(sql::Connection& c, const std::vector<NotesTableCompanion>& notes) const;


    // ---- reads ----
    // Every subject of every establishment, by libelle.
    QCoro::Task<std::vector<MatiereRow>> listerMatieres() const;
    std::vector<MatiereRow> listerMatieres(sql::Connection& c) const;

    // The periods of the year, by type then ordre.
    QCoro::Task<std::vector<PeriodeEvaluationRow>> listerPeriodes(QString anneeAcademique) const;
    std::vector<PeriodeEvaluationRow> listerPeriodes(sql::Connection& c,
                                                     const QString& anneeAcademique) const;

    // Active assignments of the class for the year, by coefficient, highest first.
    QCoro::Task<std::vector<MatiereClasseRow>> listerAffectationsClasse(QString anneeAcademique,
                                                                        QString classeId) const;
    std::vector<MatiereClasseRow> listerAffectationsClasse(sql::Connection& c, const QString& anneeAcademique,
                                                           const QString& classeId) const;

    // Absent grades included; no set order.
    QCoro::Task<std::vector<NoteRow>> listerNotesParAffectation(QString matiereClasseId,
                                                                QString periodeId) const;
    std::vector<NoteRow> listerNotesParAffectation(sql::Connection& c, const QString& matiereClasseId,
                                                   const QString& periodeId) const;

    QCoro::Task<std::vector<NoteRow>> listerNotesEleve(QString eleveId, QString periodeId) const;
    std::vector<NoteRow> listerNotesEleve(sql::Connection& c, const QString& eleveId,
                                          const QString& periodeId) const;

    // The period's grades of every active assignment of the class, whatever its year.
    QCoro::Task<std::vector<NoteRow>> listerNotesClassePeriode(QString classeId, QString periodeId) const;
    std::vector<NoteRow> listerNotesClassePeriode(sql::Connection& c, const QString& classeId,
                                                  const QString& periodeId) const;

    // The same grades with only what a ranking reads (the grades index holds it all): thousands
    // of them are read for one ranking.
    std::vector<NoteClassement> notesClassePeriodePourClassement(sql::Connection& c, const QString& classeId,
                                                                 const QString& periodeId) const;

    // Students of the class whose statut is "inscrit" or "redoublant"; no set order.
    QCoro::Task<std::vector<EleveRow>> elevesDeClasse(QString classeId) const;
    std::vector<EleveRow> elevesDeClasse(sql::Connection& c, const QString& classeId) const;

    QCoro::Task<StatistiquesAffectation> statistiquesAffectation(QString matiereClasseId,
                                                                 QString periodeId) const;
    StatistiquesAffectation statistiquesAffectation(sql::Connection& c, const QString& matiereClasseId,
                                                    const QString& periodeId) const;
    // The same for several assignments in one read, by assignment id; an assignment without a
    // grade counted is left out.
    std::unordered_map<QString, StatistiquesAffectation>
    statistiquesAffectations(sql::Connection& c, const std::vector<QString>& matiereClasseIds,
                             const QString& periodeId) const;

    // How many students elevesDeClasse gives, without reading them.
    qint64 effectifClasse(sql::Connection& c, const QString& classeId) const;

    QCoro::Task<std::optional<PeriodeEvaluationRow>> findPeriodeById(QString id) const;
    std::optional<PeriodeEvaluationRow> findPeriodeById(sql::Connection& c, const QString& id) const;

    QCoro::Task<std::optional<MatiereRow>> findMatiereById(QString id) const;
    std::optional<MatiereRow> findMatiereById(sql::Connection& c, const QString& id) const;
    // The subjects of these assignments found in the store, by id, in one read.
    std::unordered_map<QString, MatiereRow> matieresDesAffectations(
        sql::Connection& c, const std::vector<MatiereClasseRow>& affectations) const;

private:
    AppDatabase* db_;
};

} // namespace korvane
