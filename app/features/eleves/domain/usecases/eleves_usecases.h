#pragma once

#include "core/errors/failures.h"
#include "core/errors/result.h"
#include "features/eleves/domain/repositories/eleve_repository.h"

#include <memory>

namespace korvane {

// One class per user action on students; each gives the repository's Result.

struct ArchiverEleveParams {
    QString eleveId;
    StatutEleve statut;
};

class RechercherElevesUseCase {
public:
    explicit RechercherElevesUseCase(std::shared_ptr<EleveRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<Result<std::vector<Eleve>>> call(FiltreEleves filtre) const;

private:
    std::shared_ptr<EleveRepository> repository_;
};

class ObtenirEleveUseCase {
public:
    explicit ObtenirEleveUseCase(std::shared_ptr<EleveRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<Result<Eleve>> call(QString id) const;

private:
    std::shared_ptr<EleveRepository> repository_;
};

// Checks the enrolment first; a refused student never reaches the repository.
class InscrireEleveUseCase {
public:
    explicit InscrireEleveUseCase(std::shared_ptr<EleveRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<Result<Recorded<Eleve>>> call(Eleve eleve) const;

    // The field errors, in the order the form shows them; empty when the student may be enrolled.
    static FieldErrors verifier(const Eleve& eleve);

private:
    std::shared_ptr<EleveRepository> repository_;
};

// Refuses only what the store cannot hold.
class ModifierEleveUseCase {
public:
    explicit ModifierEleveUseCase(std::shared_ptr<EleveRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<Result<Recorded<Eleve>>> call(Eleve eleve) const;

private:
    std::shared_ptr<EleveRepository> repository_;
};

class ArchiverEleveUseCase {
public:
    explicit ArchiverEleveUseCase(std::shared_ptr<EleveRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<Result<Recorded<Unit>>> call(ArchiverEleveParams params) const;

private:
    std::shared_ptr<EleveRepository> repository_;
};

} // namespace korvane
