#pragma once

#include "core/errors/failures.h"
#include "core/errors/result.h"
#include "features/classes/domain/repositories/classe_repository.h"

#include <QStringList>

#include <memory>

namespace korvane {

// One class per user action on classes; each gives the repository's Result.

struct AffecterElevesParams {
    QString classeId;
    QStringList eleveIds;
};

struct DesaffecterElevesParams {
    QString classeId;
    QStringList eleveIds;
};

// A class edit; `changeActif`: the user archived the class or brought it back in this edit
// (`classe.actif`), else the edit leaves that as it is.
struct ModifierClasseParams {
    Classe classe;
    bool changeActif = false;
};

struct SupprimerClasseParams {
    QString classeId;
    bool forcer = false;
};

#define KORVANE_CLASSE_USE_CASE(Name, Value, Argument)                                                       \
    class Name {                                                                                             \
    public:                                                                                                  \
        explicit Name(std::shared_ptr<ClasseRepository> repository)                                          \
            : repository_(std::move(repository)) {}                                                          \
        QCoro::Task<Value> call(Argument) const;                                                             \
                                                                                                             \
    private:                                                                                                 \
        std::shared_ptr<ClasseRepository> repository_;                                                       \
    };

KORVANE_CLASSE_USE_CASE(ListerClassesUseCase, Result<std::vector<Classe>>, FiltreClasses filtre)
KORVANE_CLASSE_USE_CASE(ObtenirClasseUseCase, Result<Classe>, QString id)
// Checks the class first; a refused class never reaches the repository.
KORVANE_CLASSE_USE_CASE(CreerClasseUseCase, Result<Recorded<Classe>>, Classe classe)
// Refuses only what the store cannot hold.
KORVANE_CLASSE_USE_CASE(ModifierClasseUseCase, Result<Recorded<Classe>>, ModifierClasseParams params)
// `deferred`: the change waits here for the next synchronisation.
KORVANE_CLASSE_USE_CASE(SupprimerClasseUseCase, Result<Recorded<Unit>>, SupprimerClasseParams params)
KORVANE_CLASSE_USE_CASE(AffecterElevesClasseUseCase, Result<Recorded<Unit>>, AffecterElevesParams params)
KORVANE_CLASSE_USE_CASE(DesaffecterElevesClasseUseCase, Result<Recorded<Unit>>,
                        DesaffecterElevesParams params)
KORVANE_CLASSE_USE_CASE(ObtenirElevesDeClasseUseCase, Result<std::vector<Eleve>>, QString classeId)
KORVANE_CLASSE_USE_CASE(ObtenirElevesSansClasseUseCase, Result<std::vector<Eleve>>, QString etablissementId)

#undef KORVANE_CLASSE_USE_CASE

// The active cached classes, refreshed: the class picker of the student pages.
class ObtenirClassesUseCase {
public:
    explicit ObtenirClassesUseCase(std::shared_ptr<ClasseRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<Result<std::vector<Classe>>> call() const;

private:
    std::shared_ptr<ClasseRepository> repository_;
};

// The field errors of a new class, in the order the form shows them.
FieldErrors verifierCreationClasse(const Classe& classe);

} // namespace korvane
