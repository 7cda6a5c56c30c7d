#pragma once

#include "core/errors/result.h"
#include "features/bulletins/domain/entities/bulletin.h"
#include "features/bulletins/domain/entities/matiere.h"
#include "features/bulletins/domain/entities/matiere_classe.h"
#include "features/bulletins/domain/entities/note.h"
#include "features/bulletins/domain/entities/periode_evaluation.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvane {

// A batch of grades as saved, typed or changed ones only: the grades as kept (the service's
// answer for those it took), how many the service took, and how many wait on this computer for
// the next synchronisation instead (offline; online, those the service did not take and those
// behind an earlier change of theirs still waiting).
struct LotNotesEnregistre {
    std::vector<Note> notes{};
    qsizetype sent = 0;
    qsizetype deferred = 0;
    // Some of the deferred ones wait behind another account's change of their grade: its name (see
    // Deferral).
    std::optional<QString> behind{};
    // Some wait behind a refusal of their grade whose service copy is still to be read.
    bool behindRefusal = false;
    // Sent without an answer: the service may hold them already.
    bool unanswered = false;
};

// Subjects, evaluation periods, class subject assignments and grades, kept in the local store
// and refreshed from the web service when a network interface is up. Every operation gives a
// Result and never throws.
class BulletinsRepository {
public:
    virtual ~BulletinsRepository() = default;

    virtual QCoro::Task<Result<std::vector<Matiere>>> listerMatieres() = 0;
    // A subject or a period saved: as kept, and whether it waits on this computer (Recorded).
    virtual QCoro::Task<Result<Recorded<Matiere>>> creerMatiere(Matiere matiere) = 0;
    virtual QCoro::Task<Result<Recorded<Matiere>>> modifierMatiere(Matiere matiere) = 0;

    virtual QCoro::Task<Result<std::vector<PeriodeEvaluation>>> listerPeriodes(QString anneeAcademique) = 0;
    virtual QCoro::Task<Result<Recorded<PeriodeEvaluation>>> creerPeriode(PeriodeEvaluation periode) = 0;
    virtual QCoro::Task<Result<Recorded<PeriodeEvaluation>>> modifierPeriode(PeriodeEvaluation periode) = 0;

    virtual QCoro::Task<Result<std::vector<MatiereClasse>>>
    listerAffectationsClasse(QString classeId, QString anneeAcademique) = 0;
    virtual QCoro::Task<Result<std::vector<Note>>> listerNotesParAffectation(QString matiereClasseId,
                                                                             QString periodeId) = 0;
    // Stored locally first, one queue entry per grade; then sent when online. The entries wait
    // offline, when the service gave no answer worth keeping (none, 401, 408, 429, 5xx), and,
    // left out of the request, for grades with an earlier change still on its way. `untouched`
    // names the stored grades sent back as they were loaded: neither written, queued nor sent.
    // A refusal puts back what the store held before.
    virtual QCoro::Task<Result<LotNotesEnregistre>> enregistrerNotesEnLot(std::vector<Note> notes,
                                                                          QSet<QString> untouched = {}) = 0;

    // Computed from the store; only the student is read through the student repository.
    virtual QCoro::Task<Result<Bulletin>> genererBulletin(QString eleveId, QString periodeId) = 0;
    // Best first.
    virtual QCoro::Task<Result<std::vector<RangEleve>>> classementClasse(QString classeId,
                                                                         QString periodeId) = 0;
};

} // namespace korvane
