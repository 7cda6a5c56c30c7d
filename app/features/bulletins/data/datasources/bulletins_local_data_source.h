#pragma once

#include "core/database/app_database.h"
#include "core/database/daos/bulletins_dao.h"
#include "features/bulletins/domain/entities/matiere.h"
#include "features/bulletins/domain/entities/matiere_classe.h"
#include "features/bulletins/domain/entities/note.h"
#include "features/bulletins/domain/entities/periode_evaluation.h"
#include "features/bulletins/domain/services/calcul_bulletin.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvane {

// What one report card reads from the store, once the student, period and class are known.
struct DonneesBulletin {
    // The class's active assignments of the period's year, highest coefficient first, each with
    // its subject (none when missing locally) and its figures for the period.
    std::vector<AffectationBulletin> affectations{};
    std::vector<Note> notesEleve{};
    qint64 effectif = 0;
};

// What a class ranking reads: the assignments that count (those whose subject exists locally,
// as on the card) and the period's grades of the class.
struct DonneesClassement {
    std::vector<MatiereClasse> affectations{};
    std::vector<NoteClasse> notesClasse{};
};

// Subjects, periods, assignments and grades kept in the local store. Operations raise the
// store's error (sql::SqlException).
class BulletinsLocalDataSource {
public:
    // Run inside the transaction of a write, so that what it writes (queue entries) commits or
    // rolls back with it.
    using MemeTransaction = std::function<void(sql::Connection&)>;
    // The rows the store refused while caching a list: id and the store's error.
    using Refus = std::vector<std::pair<QString, QString>>;

    virtual ~BulletinsLocalDataSource() = default;

    // Every subject, any establishment, active or not, by label.
    virtual QCoro::Task<std::vector<Matiere>> listerMatieres() = 0;
    // The periods of the year by the type's name, then order.
    virtual QCoro::Task<std::vector<PeriodeEvaluation>> listerPeriodes(QString anneeAcademique) = 0;
    // The active assignments of the class and year, highest coefficient first.
    virtual QCoro::Task<std::vector<MatiereClasse>> listerAffectationsClasse(QString classeId,
                                                                             QString anneeAcademique) = 0;
    virtual QCoro::Task<std::vector<Note>> listerNotesParAffectation(QString matiereClasseId,
                                                                     QString periodeId) = 0;

    virtual QCoro::Task<std::optional<PeriodeEvaluation>> obtenirPeriode(QString id) = 0;
    virtual QCoro::Task<std::optional<Matiere>> obtenirMatiere(QString id) = 0;
    // Any subject; no set order.
    virtual QCoro::Task<std::vector<Note>> listerNotesEleve(QString eleveId, QString periodeId) = 0;
    // The period's grades of any active assignment of the class, whatever its year; no set order.
    virtual QCoro::Task<std::vector<Note>> listerNotesClassePeriode(QString classeId, QString periodeId) = 0;
    // Students "inscrit" or "redoublant".
    virtual QCoro::Task<std::vector<QString>> elevesIdsDeClasse(QString classeId) = 0;

    // Each in one job on the store's worker. Without an assignment of the year, nothing else is
    // read and everything is empty.
    virtual QCoro::Task<DonneesBulletin> lireDonneesBulletin(QString eleveId, QString classeId,
                                                             PeriodeEvaluation periode) = 0;
    virtual QCoro::Task<DonneesClassement> lireDonneesClassement(QString classeId,
                                                                 PeriodeEvaluation periode) = 0;

    // Written on the id with `entrees` (the queue's) in its transaction, unless another row holds
    // its natural key (a subject's code in its establishment, a period's type, order, year and
    // establishment): then nothing is written and false comes back.
    virtual QCoro::Task<bool> ecrireMatiere(Matiere matiere, MemeTransaction entrees) = 0;
    virtual QCoro::Task<bool> ecrirePeriode(PeriodeEvaluation periode, MemeTransaction entrees) = 0;
    // Puts back (or removes) a subject or period after the change `refuse` (its fields); a later
    // change `garder` keeps is laid over it (underWaitingChanges), holding as before
    // it the record put back.
    virtual QCoro::Task<void> retablirMatiere(QString id, std::optional<Matiere> avant,
                                              nlohmann::ordered_json refuse,
                                              SyncQueueDao::KeepLocal garder = {}) = 0;
    virtual QCoro::Task<void> retablirPeriode(QString id, std::optional<PeriodeEvaluation> avant,
                                              nlohmann::ordered_json refuse,
                                              SyncQueueDao::KeepLocal garder = {}) = 0;

    // A record the web service sent, written on its natural key: the local row holding that key
    // under another id gives way to the service's id (see BulletinsDao). A record `garder` keeps
    // (a change of it is on its way) stays as the store holds it; gives whether it was written.
    virtual QCoro::Task<bool> cacherMatiere(Matiere matiere, SyncQueueDao::KeepLocal garder = {}) = 0;
    virtual QCoro::Task<bool> cacherPeriode(PeriodeEvaluation periode,
                                            SyncQueueDao::KeepLocal garder = {}) = 0;

    // A list the web service sent, in one transaction, each row on its natural key under a
    // savepoint of its own: a row the store refuses is left out and the others are kept; a row
    // `garder` keeps stays as the store holds it.
    virtual QCoro::Task<Refus> cacherMatieres(std::vector<Matiere> matieres,
                                              SyncQueueDao::KeepLocal garder = {}) = 0;
    virtual QCoro::Task<Refus> cacherPeriodes(std::vector<PeriodeEvaluation> periodes,
                                              SyncQueueDao::KeepLocal garder = {}) = 0;
    virtual QCoro::Task<Refus> cacherAffectations(std::vector<MatiereClasse> affectations) = 0;
    // A grade `garder` keeps (a change of it is on its way, see BulletinsDao) is left as the store
    // holds it.
    virtual QCoro::Task<Refus> cacherNotes(std::vector<Note> notes, SyncQueueDao::KeepLocal garder = {}) = 0;
    // Whether the service answered the grid of a class subject in a period on this machine (a
    // period without grades yet holds no row), and noting that it did.
    virtual QCoro::Task<bool> grilleRepondue(QString matiereClasseId, QString periodeId) = 0;
    virtual QCoro::Task<void> noterGrilleRepondue(QString matiereClasseId, QString periodeId) = 0;

    // The batch in one transaction (with `aussi`): each grade replaces any row of its id or of
    // the same student, assignment and period.
    virtual QCoro::Task<void> upsertNotesEnLot(std::vector<Note> notes, MemeTransaction aussi = {}) = 0;
    // The grade of a student in a class subject and period, whatever its id, unless `garder` keeps
    // it (a later change of it is on its way).
    virtual QCoro::Task<void> retirerNote(QString eleveId, QString matiereClasseId, QString periodeId,
                                          SyncQueueDao::KeepLocal garder = {}) = 0;
};

class BulletinsLocalDataSourceImpl final : public BulletinsLocalDataSource {
public:
    explicit BulletinsLocalDataSourceImpl(std::shared_ptr<AppDatabase> database);

    QCoro::Task<std::vector<Matiere>> listerMatieres() override;
    QCoro::Task<std::vector<PeriodeEvaluation>> listerPeriodes(QString anneeAcademique) override;
    QCoro::Task<std::vector<MatiereClasse>> listerAffectationsClasse(QString classeId,
                                                                     QString anneeAcademique) override;
    QCoro::Task<std::vector<Note>> listerNotesParAffectation(QString matiereClasseId,
                                                             QString periodeId) override;
    QCoro::Task<std::optional<PeriodeEvaluation>> obtenirPeriode(QString id) override;
    QCoro::Task<std::optional<Matiere>> obtenirMatiere(QString id) override;
    QCoro::Task<std::vector<Note>> listerNotesEleve(QString eleveId, QString periodeId) override;
    QCoro::Task<std::vector<Note>> listerNotesClassePeriode(QString classeId, QString periodeId) override;
    QCoro::Task<std::vector<QString>> elevesIdsDeClasse(QString classeId) override;
    QCoro::Task<DonneesBulletin> lireDonneesBulletin(QString eleveId, QString classeId,
                                                     PeriodeEvaluation periode) override;
    QCoro::Task<DonneesClassement> lireDonneesClassement(QString classeId,
                                                         PeriodeEvaluation periode) override;
    QCoro::Task<bool> ecrireMatiere(Matiere matiere, MemeTransaction entrees) override;
    QCoro::Task<bool> ecrirePeriode(PeriodeEvaluation periode, MemeTransaction entrees) override;
    QCoro::Task<void> retablirMatiere(QString id, std::optional<Matiere> avant, nlohmann::ordered_json refuse,
                                      SyncQueueDao::KeepLocal garder = {}) override;
    QCoro::Task<void> retablirPeriode(QString id, std::optional<PeriodeEvaluation> avant,
                                      nlohmann::ordered_json refuse,
                                      SyncQueueDao::KeepLocal garder = {}) override;
    QCoro::Task<bool> cacherMatiere(Matiere matiere, SyncQueueDao::KeepLocal garder = {}) override;
    QCoro::Task<bool> cacherPeriode(PeriodeEvaluation periode, SyncQueueDao::KeepLocal garder = {}) override;
    QCoro::Task<Refus> cacherMatieres(std::vector<Matiere> matieres,
                                      SyncQueueDao::KeepLocal garder = {}) override;
    QCoro::Task<Refus> cacherPeriodes(std::vector<PeriodeEvaluation> periodes,
                                      SyncQueueDao::KeepLocal garder = {}) override;
    QCoro::Task<Refus> cacherAffectations(std::vector<MatiereClasse> affectations) override;
    QCoro::Task<Refus> cacherNotes(std::vector<Note> notes, SyncQueueDao::KeepLocal garder = {}) override;
    QCoro::Task<bool> grilleRepondue(QString matiereClasseId, QString periodeId) override;
    QCoro::Task<void> noterGrilleRepondue(QString matiereClasseId, QString periodeId) override;
    QCoro::Task<void> upsertNotesEnLot(std::vector<Note> notes, MemeTransaction aussi = {}) override;
    QCoro::Task<void> retirerNote(QString eleveId, QString matiereClasseId, QString periodeId,
                                  SyncQueueDao::KeepLocal garder = {}) override;

private:
    std::shared_ptr<AppDatabase> database_;
    BulletinsDao dao_;
};

} // namespace korvane
