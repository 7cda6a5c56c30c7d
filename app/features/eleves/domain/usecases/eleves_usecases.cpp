/*
 * Passes the user actions on students to the repository, with a check in front of the two that
 * save a whole student. Enrolment runs the form's rules and then the storage limits; an edit runs
 * the limits alone. The collected field errors go to checkedWrite together with a callable that
 * holds the student and makes the repository call. Search, single read and status change are
 * forwarded as they are.
 */
#include "features/eleves/domain/usecases/eleves_usecases.h"

#include "core/errors/checked_write.h"
#include "core/utils/form_validation.h"
#include "framework/async/clock.h"

namespace korvane {

namespace {

// What the store cannot hold, checked after the form's own rules.
void limitesDuStockage(FieldErrors& erreurs, const Eleve& eleve) {
    validation::limiter(erreurs, QStringLiteral("nom"), eleve.nom, 100);
    validation::limiter(erreurs, QStringLiteral("prenoms"), eleve.prenoms, 200);
    validation::limiter(erreurs, QStringLiteral("lieuNaissance"), eleve.lieuNaissance, 200);
    for (std::size_t i = 0; i < eleve.parents.size(); ++i) {
        const ParentEleve& parent = eleve.parents[i];
        // The index ties an error to one parent's field: the second parent's phone is reported
        // under "parents[1].telephone".
        const QString prefixe = QStringLiteral("parents[%1].").arg(i);
        validation::limiter(erreurs, prefixe + QStringLiteral("nom"), parent.nom, 100);
        validation::limiter(erreurs, prefixe + QStringLiteral("prenoms"), parent.prenoms, 200);
        validation::limiter(erreurs, prefixe + QStringLiteral("telephone"), parent.telephone, 20);
    }
}

} // namespace

QCoro::Task<Result<std::vector<Eleve>>> RechercherElevesUseCase::call(FiltreEleves filtre) const {
    return repository_->rechercher(std::move(filtre));
}

QCoro::Task<Result<Eleve>> ObtenirEleveUseCase::call(QString id) const {
    return repository_->obtenirParId(std::move(id));
}

// Collects the errors of all the rules instead of stopping at the first, so the form can show them
// together. It only reads the student and the clock, and can be called without a repository.
FieldErrors InscrireEleveUseCase::verifier(const Eleve& eleve) {
    using validation::poser;
    FieldErrors erreurs;
    if (eleve.lieuNaissance.trimmed().isEmpty())
        poser(erreurs, QStringLiteral("lieuNaissance"),
              QStringLiteral("Le lieu de naissance est obligatoire."));
    // A birth date ahead of the clock gets this message alone; the age is worked out only for a
    // date that is not in the future.
    if (eleve.dateNaissance > async::clock().nowUtc()) {
        poser(erreurs, QStringLiteral("dateNaissance"),
              QStringLiteral("La date de naissance ne peut pas être dans le futur."));
    } else {
        const int age = eleve.age();
        // Both bounds are inclusive: ages 3 and 80 pass, 2 and 81 are refused.
        if (age < 3)
            poser(erreurs, QStringLiteral("dateNaissance"),
                  QStringLiteral("L'élève doit avoir au moins 3 ans."));
        else if (age > 80)
            poser(erreurs, QStringLiteral("dateNaissance"),
                  QStringLiteral("Date de naissance invalide (âge > 80 ans)."));
    }
    if (eleve.parents.empty()) {
        poser(erreurs, QStringLiteral("parents"),
              QStringLiteral("Au moins un parent ou tuteur doit être renseigné."));
    } else {
        // Exactly one main parent is required; with no parent at all, only the message above is
        // given.
        const auto principaux = std::count_if(eleve.parents.begin(), eleve.parents.end(),
                                              [](const ParentEleve& p) { return p.estPrincipal; });
        if (principaux == 0)
            poser(erreurs, QStringLiteral("parents"), QStringLiteral("Désignez un parent principal."));
        else if (principaux > 1)
            poser(erreurs, QStringLiteral("parents"), QStringLiteral("Un seul parent principal autorisé."));
    }
    if (eleve.etablissementId.trimmed().isEmpty())
        poser(erreurs, QStringLiteral("etablissementId"), QStringLiteral("Établissement non renseigné."));
    limitesDuStockage(erreurs, eleve);
    return erreurs;
}

QCoro::Task<Result<Recorded<Eleve>>> InscrireEleveUseCase::call(Eleve eleve) const {
    // The check has its own statement because the student is moved into the lambda below, and the
    // order in which call arguments are evaluated is not fixed.
    FieldErrors erreurs = verifier(eleve);
    // The lambda is mutable so that it can move its student on to the repository; it therefore
    // fits a single run.
    return checkedWrite<Recorded<Eleve>>(std::move(erreurs), validation::formulaireInvalide,
                                         [repository = repository_, eleve = std::move(eleve)]() mutable {
                                             return repository->inscrire(std::move(eleve));
                                         });
}

QCoro::Task<Result<Recorded<Eleve>>> ModifierEleveUseCase::call(Eleve eleve) const {
    // The enrolment rules are left out on purpose of this path: an edit with no parent or an age
    // of 2 is not stopped here.
    FieldErrors erreurs;
    limitesDuStockage(erreurs, eleve);
    return checkedWrite<Recorded<Eleve>>(std::move(erreurs), validation::formulaireInvalide,
                                         [repository = repository_, eleve = std::move(eleve)]() mutable {
                                             return repository->modifier(std::move(eleve));
                                         });
}

QCoro::Task<Result<Recorded<Unit>>> ArchiverEleveUseCase::call(ArchiverEleveParams params) const {
    return repository_->archiver(std::move(params.eleveId), params.statut);
}

} // namespace korvane
