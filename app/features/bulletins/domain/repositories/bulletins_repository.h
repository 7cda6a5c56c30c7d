#pragma once

#include "core/errors/result.h"
#include "features/bulletins/domain/entities/bulletin.h"
#include "features/bulletins/domain/entities/matiere.h"
#include "features/bulletins/domain/entities/matiere_classe.h"
#include "features/bulletins/domain/entities/note.h"
#include "features/bulletins/domain/entities/periode_evaluation.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvane {

// A batch of grades as saved: the grades as kept (the service's answer when it took them), and
// whether the service, asked online, did not take them, so that they wait in the queue.
struct LotNotesEnregistre {
    std::vector<Note> notes{};
    bool differe = false;
};

// Subjects, evaluation periods, class subject assignments and grades, kept in the local store
// and refreshed from the web service when a network interface is up. Every operation gives a
// Result and never throws.
class BulletinsRepository {
public:
    virtual ~BulletinsRepository() = default;

    virtual QCoro::Task<Result<std::vector<Matiere>>> listerMatieres() = 0;
    virtual QCoro::Task<Result<Matiere>> creerMatiere(Matiere matiere) = 0;
    virtual QCoro::Task<Result<Matiere>> modifierMatiere(Matiere matiere) = 0;

    virtual QCoro::Task<Result<std::vector<PeriodeEvaluation>>> listerPeriodes(QString anneeAcademique) = 0;
    virtual QCoro::Task<Result<PeriodeEvaluation>> creerPeriode(PeriodeEvaluation periode) = 0;
    virtual QCoro::Task<Result<PeriodeEvaluation>> modifierPeriode(PeriodeEvaluation periode) = 0;

    virtual QCoro::Task<Result<std::vector<MatiereClasse>>>
    listerAffectationsClasse(QString classeId, QString anneeAcademique) = 0;
    virtual QCoro::Task<Result<std::vector<Note>>> listerNotesParAffectation(QString matiereClasseId,
                                                                             QString periodeId) = 0;
    // Stored locally first; then sent when online, queued one entry per grade when offline or
    // when the service gave no answer worth keeping (none, 401, 408, 429, 5xx). A refusal puts
    // back what the store held before.
    virtual QCoro::Task<Result<LotNotesEnregistre>> enregistrerNotesEnLot(std::vector<Note> notes) = 0;

    // Computed from the store; only the student is read through the student repository.
    virtual QCoro::Task<Result<Bulletin>> genererBulletin(QString eleveId, QString periodeId) = 0;
    // Best first.
    virtual QCoro::Task<Result<std::vector<RangEleve>>> classementClasse(QString classeId,
                                                                         QString periodeId) = 0;
};

} // namespace korvane
