/*
 * Runs the grades' reads and calculations as coroutines over the repository. The listings hand its
 * Result on, the report card and the ranking first refuse empty ids, and the class refresh chains
 * several reads and keeps only their success or first failure. Each call copies the repository
 * pointer into its own frame before it first waits, so the repository outlives the wait even if
 * the use case object is destroyed meanwhile.
 */
#include "features/bulletins/domain/usecases/bulletins_usecases.h"

namespace korvane {

// (Every await is on a named task: g++ 12 destroys temporaries of an awaited expression twice.)

QCoro::Task<Result<std::vector<Matiere>>> ListerMatieresUseCase::call() const {
    auto repository = repository_;
    auto lecture = repository->listerMatieres();
    co_return co_await std::move(lecture);
}

QCoro::Task<Result<std::vector<PeriodeEvaluation>>>
ListerPeriodesUseCase::call(QString anneeAcademique) const {
    auto repository = repository_;
    auto lecture = repository->listerPeriodes(std::move(anneeAcademique));
    co_return co_await std::move(lecture);
}

QCoro::Task<Result<std::vector<MatiereClasse>>>
ListerAffectationsClasseUseCase::call(QString classeId, QString anneeAcademique) const {
    auto repository = repository_;
    auto lecture = repository->listerAffectationsClasse(std::move(classeId), std::move(anneeAcademique));
    co_return co_await std::move(lecture);
}

QCoro::Task<Result<std::vector<Note>>> ListerNotesParAffectationUseCase::call(QString matiereClasseId,
                                                                              QString periodeId) const {
    auto repository = repository_;
    auto lecture = repository->listerNotesParAffectation(std::move(matiereClasseId), std::move(periodeId));
    co_return co_await std::move(lecture);
}

// Reads one after another: subjects, assignments, then the grades of each assignment. A class with
// 10 assignments takes 12 reads when none fails; one without assignments succeeds after the first
// two.
QCoro::Task<Result<Unit>> RefreshClassGradesUseCase::call(QString classeId, QString anneeAcademique,
                                                          QString periodeId) const {
    auto repository = repository_;
    auto matieres = repository->listerMatieres();
    const auto matieresLues = co_await std::move(matieres);
    // The failure is wrapped anew because this Result holds a Unit, not the list that was read.
    if (matieresLues.isFailure())
        co_return fail(matieresLues.failure());
    auto affectations = repository->listerAffectationsClasse(std::move(classeId), std::move(anneeAcademique));
    const auto affectationsLues = co_await std::move(affectations);
    if (affectationsLues.isFailure())
        co_return fail(affectationsLues.failure());
    // The list lives in the coroutine's frame, so the reference stays valid across the waits in
    // the loop.
    for (const MatiereClasse& affectation : affectationsLues.value()) {
        // The period id is copied, not moved, since every later pass needs it again.
        auto notes = repository->listerNotesParAffectation(affectation.id, periodeId);
        const auto notesLues = co_await std::move(notes);
        if (notesLues.isFailure())
            co_return fail(notesLues.failure());
    }
    co_return Result<Unit>::success(Unit{});
}

QCoro::Task<Result<Bulletin>> GenererBulletinUseCase::call(QString eleveId, QString periodeId) const {
    // The student is checked first, so with both ids empty the message is about the student.
    if (eleveId.isEmpty())
        co_return fail(ValidationFailure::make(QStringLiteral("Élève requis pour générer le bulletin.")));
    if (periodeId.isEmpty())
        co_return fail(ValidationFailure::make(QStringLiteral("Période requise pour générer le bulletin.")));
    auto repository = repository_;
    auto calcul = repository->genererBulletin(std::move(eleveId), std::move(periodeId));
    co_return co_await std::move(calcul);
}

QCoro::Task<Result<std::vector<RangEleve>>> ClassementClasseUseCase::call(QString classeId,
                                                                          QString periodeId) const {
    // One message covers both ids here. Only an empty text is refused; one made of spaces goes on
    // to the repository.
    if (classeId.isEmpty() || periodeId.isEmpty())
        co_return fail(ValidationFailure::make(QStringLiteral("Classe et période sont obligatoires.")));
    auto repository = repository_;
    auto calcul = repository->classementClasse(std::move(classeId), std::move(periodeId));
    co_return co_await std::move(calcul);
}

} // namespace korvane
