#pragma once

#include "core/database/app_database.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace korvane {

// The criteria of a class search; an absent field adds no condition.
struct ClasseFilterCriteria {
    std::optional<QString> recherche{};
    std::optional<QString> niveau{};
    std::optional<QString> anneeAcademique{};
    std::optional<bool> actif{};
};

// What a class change is undone to: the class's active flag, and the class each listed student
// was in before (nothing: none). Students and classes the store does not hold are left out.
struct EtatClasse {
    QString classeId;
    std::optional<bool> actif{};
    std::vector<std::pair<QString, std::optional<QString>>> classesDesEleves{};
};

// Classes, and the assignment of students to them with the head count kept in step.
//
// Every operation comes in two forms: a task that runs as one job on the database's worker, and
// a plain call over the worker's Connection, for use inside a caller's own job or transaction.
// The object keeps nothing but the database.
class ClassesDao {
public:
    explicit ClassesDao(AppDatabase& db)
        : db_(&db) {}

    AppDatabase& attachedDatabase() const { return *db_; }
    ClassesTableTable& classesTable() const { return db_->classesTable(); }
    ElevesTableTable& elevesTable() const { return db_->elevesTable(); }

    QCoro::Task<qint64> upsert(ClassesTableCompanion classe) const;
    qint64 upsert(sql::Connection& c, const ClassesTableCompanion& classe) const;

    // Where the head count of a class written comes from.
    enum class HeadCount {
        // The service's, which does not count the students this store moved and the service does
        // not hold yet: their moves are laid over it (countsAhead).
        service,
        // The store's own, kept whatever the record carries: a class's change moves no student. A
        // class the store does not hold takes the record's.
        store,
    };
    // Every class written with its fields goes through here, so that no write loses a move still
    // waiting to go.
    qint64 write(sql::Connection& c, ClassesTableCompanion classe, HeadCount count) const;
    // The same with the service's count, `ahead` (countsAhead) read once for a list of classes.
    qint64 writeFromService(sql::Connection& c, ClassesTableCompanion classe,
                            const std::map<QString, qint64>& ahead) const;
    // Per class, how many more students the store puts in it than the service counts: each student
    // the store holds whose change the service may not hold yet, counted where the store puts him
    // rather than where the service did (what the store held before his first such change).
    static std::map<QString, qint64> countsAhead(sql::Connection& c);

    QCoro::Task<std::optional<ClasseRow>> findById(QString id) const;
    std::optional<ClasseRow> findById(sql::Connection& c, const QString& id) const;

    // Students and fee schedules that name the class stay as they are.
    QCoro::Task<qint64> deleteById(QString id) const;
    qint64 deleteById(sql::Connection& c, const QString& id) const;

    // Active classes, by niveau then nom, byte-wise.
    QCoro::Task<std::vector<ClasseRow>> findAll() const;
    std::vector<ClasseRow> findAll(sql::Connection& c) const;

    // By niveau then nom, byte-wise; with no criterion, every class, archived ones included.
    QCoro::Task<std::vector<ClasseRow>> rechercher(ClasseFilterCriteria criteres) const;
    std::vector<ClasseRow> rechercher(sql::Connection& c, const ClasseFilterCriteria& criteres) const;

    // Moves the listed students the store holds into the class, in one transaction; each head
    // count follows by the students that leave or join it (ClassesDao::followMove). An empty list
    // runs no statement.
    QCoro::Task<void> affecterEleves(QString classeId, QStringList eleveIds) const;
    void affecterEleves(sql::Connection& c, const QString& classeId, const QStringList& eleveIds) const;

    // Takes the listed students out of whatever class holds them, in one transaction; the head
    // counts follow as above. An empty list runs no statement.
    QCoro::Task<void> desaffecterEleves(QString classeId, QStringList eleveIds) const;
    void desaffecterEleves(sql::Connection& c, const QString& classeId, const QStringList& eleveIds) const;

    // Students whose classe_id is the class, whatever their status.
    QCoro::Task<qint64> countElevesByClasse(QString classeId) const;
    qint64 countElevesByClasse(sql::Connection& c, const QString& classeId) const;

    // Every write by which this computer moves, enrols or drops a student goes through here (an
    // assignment, a form's save, an enrolment, a put-back, a removal after a refusal): `write` runs,
    // and each head count follows the student from the class the store put him in before to the
    // one it puts him in after (followMove). A student the store did not hold came from no class;
    // one it no longer holds went to none.
    static void moveStudent(sql::Connection& c, const QString& eleveId, const std::function<void()>& write);

    // A student the store moved from class `from` to class `to` (either none): each head count
    // follows by one, never below zero, with its class's updated_at (the service's count covers
    // students the store may not hold, so nothing is recounted).
    static void followMove(sql::Connection& c, const std::optional<QString>& from, const std::optional<QString>& to);

    QCoro::Task<qint64> updateEffectifActuel(QString classeId, qint64 effectif) const;
    qint64 updateEffectifActuel(sql::Connection& c, const QString& classeId, qint64 effectif) const;

    // Archives the class: actif = 0, the row stays.
    QCoro::Task<qint64> desactiver(QString id) const;
    qint64 desactiver(sql::Connection& c, const QString& id) const;

    // The state `retablir` brings back, read before a change.
    QCoro::Task<EtatClasse> lireEtat(QString classeId, QStringList eleveIds) const;
    EtatClasse lireEtat(sql::Connection& c, const QString& classeId, const QStringList& eleveIds) const;

    // Puts back the active flag and each student's class, in one transaction; the head counts
    // follow each student moved back.
    QCoro::Task<void> retablir(EtatClasse etat) const;
    void retablir(sql::Connection& c, const EtatClasse& etat) const;

private:
    void deplacer(sql::Connection& c, const QStringList& eleveIds, const std::optional<QString>& destination) const;

    AppDatabase* db_;
};

} // namespace korvane
