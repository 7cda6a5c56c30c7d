/*
 * Passes the actions on classes to the repository, checking first those writes that can be refused
 * without it. Reads and archiving are forwarded as they come. A creation goes through all the
 * field checks and an edit through the storage limits alone; both hand their errors to
 * checkedWrite together with the write to run. Assigning and removing students test their
 * identifiers here, then await the repository. The use cases keep nothing between calls but their
 * shared pointer to the repository.
 */
#include "features/classes/domain/usecases/classes_usecases.h"

#include "core/errors/checked_write.h"
#include "core/utils/form_validation.h"

#include <QRegularExpression>

namespace korvane {

namespace {

// "2025-2026": two years of four digits, the second following the first.
bool anneeBienFormee(const QString& annee) {
    // Both groups are four digits by the time toInt() runs, so the conversion cannot fail.
    // "2025-2026" passes since 2026 = 2025 + 1; "2025-2027" fails on the sum and "2025-26" on the
    // pattern.
    static const QRegularExpression format(QStringLiteral("^([0-9]{4})-([0-9]{4})$"));
    const auto match = format.match(annee);
    return match.hasMatch() && match.captured(2).toInt() == match.captured(1).toInt() + 1;
}

// What the store cannot hold; a key that already has its message keeps it.
void limitesDuStockageClassesUsecases(FieldErrors& erreurs, const Classe& classe) {
    // The year is tested only when it has no message yet: on a creation, an empty year keeps its
    // "obligatoire" message instead of the one about the format. On an edit nothing ran before, so
    // an empty year gets the format message.
    validation::limiter(erreurs, QStringLiteral("nom"), classe.nom, 50);
    if (!validation::aErreur(erreurs, QStringLiteral("anneeAcademique")) &&
        !anneeBienFormee(classe.anneeAcademique))
        validation::poser(erreurs, QStringLiteral("anneeAcademique"),
                          QStringLiteral("Format attendu : 2025-2026"));
}

// Gives the refusal to return, or nullopt when the write may go on. The class id is tested first,
// so with both missing the user reads about the class; `aucunEleve` lets each caller word the
// empty selection.
std::optional<Result<Recorded<Unit>>>
verifierAffectation(const QString& classeId, const QStringList& eleveIds, const QString& aucunEleve) {
    if (classeId.trimmed().isEmpty())
        return Result<Recorded<Unit>>(
            fail(ValidationFailure::make(QStringLiteral("Identifiant de classe manquant."))));
    if (eleveIds.isEmpty())
        return Result<Recorded<Unit>>(fail(ValidationFailure::make(aucunEleve)));
    return std::nullopt;
}

} // namespace

FieldErrors verifierCreationClasse(const Classe& classe) {
    using validation::poser;
    FieldErrors erreurs;
    if (classe.nom.trimmed().isEmpty())
        poser(erreurs, QStringLiteral("nom"), QStringLiteral("Le nom de la classe est obligatoire."));
    if (classe.anneeAcademique.trimmed().isEmpty())
        poser(erreurs, QStringLiteral("anneeAcademique"),
              QStringLiteral("L'année académique est obligatoire (ex. 2025-2026)."));
    if (classe.etablissementId.trimmed().isEmpty())
        poser(erreurs, QStringLiteral("etablissementId"), QStringLiteral("Établissement non renseigné."));
    // Accepts 1 to 200 inclusive: 0 and 201 each get their own message.
    if (classe.effectifMax < 1)
        poser(erreurs, QStringLiteral("effectifMax"),
              QStringLiteral("L'effectif maximum doit être supérieur à 0."));
    else if (classe.effectifMax > 200)
        poser(erreurs, QStringLiteral("effectifMax"),
              QStringLiteral("L'effectif maximum est trop élevé (limite : 200 élèves)."));
    // Comes after the mandatory checks, because it looks at the messages they have already set.
    limitesDuStockageClassesUsecases(erreurs, classe);
    return erreurs;
}

QCoro::Task<Result<std::vector<Classe>>> ListerClassesUseCase::call(FiltreClasses filtre) const {
    return repository_->rechercher(std::move(filtre));
}

QCoro::Task<Result<Classe>> ObtenirClasseUseCase::call(QString id) const {
    return repository_->obtenirParId(std::move(id));
}

QCoro::Task<Result<Recorded<Classe>>> CreerClasseUseCase::call(Classe classe) const {
    // The errors are computed before `classe` is moved into the lambda below, which would leave
    // nothing to check.
    FieldErrors erreurs = verifierCreationClasse(classe);
    return checkedWrite<Recorded<Classe>>(std::move(erreurs), validation::formulaireInvalide,
                                          [repository = repository_, classe = std::move(classe)]() mutable {
                                              return repository->creer(std::move(classe));
                                          });
}

QCoro::Task<Result<Recorded<Classe>>> ModifierClasseUseCase::call(ModifierClasseParams params) const {
    FieldErrors erreurs;
    limitesDuStockageClassesUsecases(erreurs, params.classe);
    return checkedWrite<Recorded<Classe>>(std::move(erreurs), validation::formulaireInvalide,
                                          [repository = repository_, params = std::move(params)]() mutable {
                                              return repository->modifier(std::move(params.classe),
                                                                          params.changeActif);
                                          });
}

QCoro::Task<Result<Recorded<Unit>>> SupprimerClasseUseCase::call(SupprimerClasseParams params) const {
    return repository_->supprimer(std::move(params.classeId), params.forcer);
}

QCoro::Task<Result<Recorded<Unit>>> AffecterElevesClasseUseCase::call(AffecterElevesParams params) const {
    if (auto refus = verifierAffectation(params.classeId, params.eleveIds,
                                         QStringLiteral("Sélectionnez au moins un élève à affecter.")))
        co_return std::move(*refus);
    // The coroutine holds its own reference to the repository: its frame keeps only a pointer to
    // the use case, which may be gone by the time the awaited write resumes.
    auto repository = repository_;
    auto awaited3 = repository->affecterEleves(std::move(params.classeId), std::move(params.eleveIds));
    co_return co_await std::move(awaited3);
}

QCoro::Task<Result<Recorded<Unit>>>
DesaffecterElevesClasseUseCase::call(DesaffecterElevesParams params) const {
    if (auto refus = verifierAffectation(params.classeId, params.eleveIds,
                                         QStringLiteral("Sélectionnez au moins un élève à retirer.")))
        co_return std::move(*refus);
    auto repository = repository_;
    auto awaited4 = repository->desaffecterEleves(std::move(params.classeId), std::move(params.eleveIds));
    co_return co_await std::move(awaited4);
}

QCoro::Task<Result<std::vector<Eleve>>> ObtenirElevesDeClasseUseCase::call(QString classeId) const {
    return repository_->obtenirElevesDeClasse(std::move(classeId));
}

QCoro::Task<Result<std::vector<Eleve>>> ObtenirElevesSansClasseUseCase::call(QString etablissementId) const {
    return repository_->obtenirElevesSansClasse(std::move(etablissementId));
}

QCoro::Task<Result<std::vector<Classe>>> ObtenirClassesUseCase::call() const {
    return repository_->obtenirClasses();
}

} // namespace korvane
