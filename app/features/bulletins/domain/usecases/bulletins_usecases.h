#pragma once

#include "core/errors/result.h"
#include "features/bulletins/domain/repositories/bulletins_repository.h"

#include <memory>

namespace korvane {

// The grades' listings; each passes its arguments to the repository and gives its Result as is.

class ListerMatieresUseCase {
public:
    explicit ListerMatieresUseCase(std::shared_ptr<BulletinsRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<Result<std::vector<Matiere>>> call() const;

private:
    std::shared_ptr<BulletinsRepository> repository_;
};

class ListerPeriodesUseCase {
public:
    explicit ListerPeriodesUseCase(std::shared_ptr<BulletinsRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<Result<std::vector<PeriodeEvaluation>>> call(QString anneeAcademique) const;

private:
    std::shared_ptr<BulletinsRepository> repository_;
};

class ListerAffectationsClasseUseCase {
public:
    explicit ListerAffectationsClasseUseCase(std::shared_ptr<BulletinsRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<Result<std::vector<MatiereClasse>>> call(QString classeId, QString anneeAcademique) const;

private:
    std::shared_ptr<BulletinsRepository> repository_;
};

class ListerNotesParAffectationUseCase {
public:
    explicit ListerNotesParAffectationUseCase(std::shared_ptr<BulletinsRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<Result<std::vector<Note>>> call(QString matiereClasseId, QString periodeId) const;

private:
    std::shared_ptr<BulletinsRepository> repository_;
};

// Brings into the store what a class's report cards for a period are computed from: the
// subjects, the class's assignments of the year and each assignment's grades of the period, each
// through its own read (from the service when online, then the store). The first failure ends it
// and is given; what was read before it stays stored.
class RefreshClassGradesUseCase {
public:
    explicit RefreshClassGradesUseCase(std::shared_ptr<BulletinsRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<Result<Unit>> call(QString classeId, QString anneeAcademique, QString periodeId) const;

private:
    std::shared_ptr<BulletinsRepository> repository_;
};

// Empty ids are refused with a ValidationFailure before the repository is asked.

class GenererBulletinUseCase {
public:
    explicit GenererBulletinUseCase(std::shared_ptr<BulletinsRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<Result<Bulletin>> call(QString eleveId, QString periodeId) const;

private:
    std::shared_ptr<BulletinsRepository> repository_;
};

class ClassementClasseUseCase {
public:
    explicit ClassementClasseUseCase(std::shared_ptr<BulletinsRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<Result<std::vector<RangEleve>>> call(QString classeId, QString periodeId) const;

private:
    std::shared_ptr<BulletinsRepository> repository_;
};

} // namespace korvane
