/*
 * Turns a subject form into an entity, checks its fields and saves it. matiereDuFormulaire keeps
 * the id and establishment of an edited subject and leaves the id empty for a new one; call later
 * chooses between creation and modification by that id. The checks look at trimmed text, and what
 * is saved is a trimmed copy with its code in upper case.
 */
#include "features/bulletins/domain/usecases/matieres_usecases.h"

#include "core/errors/checked_write.h"

namespace korvane {

namespace {
constexpr qsizetype kCodeMax = 8;
}

FieldErrors CreerOuModifierMatiereUseCase::erreurs(const Matiere& matiere) {
    FieldErrors erreurs;
    // Length is measured after trimming, so eight characters with spaces around them pass and a
    // text of spaces counts as missing.
    const QString code = matiere.code.trimmed();
    if (code.isEmpty())
        erreurs.emplace_back(QStringLiteral("code"), QStringLiteral("Le code est obligatoire."));
    else if (code.size() > kCodeMax)
        erreurs.emplace_back(QStringLiteral("code"), QStringLiteral("Le code doit contenir au maximum 8 caractères."));
    const QString libelle = matiere.libelle.trimmed();
    if (libelle.isEmpty())
        erreurs.emplace_back(QStringLiteral("libelle"), QStringLiteral("Le libellé est obligatoire."));
    else if (libelle.size() < 2)
        erreurs.emplace_back(QStringLiteral("libelle"),
                             QStringLiteral("Le libellé doit contenir au moins 2 caractères."));
    if (matiere.etablissementId.isEmpty())
        erreurs.emplace_back(QStringLiteral("etablissementId"), QStringLiteral("L'établissement est obligatoire."));
    return erreurs;
}

QCoro::Task<Result<Recorded<Matiere>>> CreerOuModifierMatiereUseCase::call(Matiere matiere) const {
    auto repository = repository_;
    FieldErrors champs = erreurs(matiere);
    // The code " math " becomes "MATH"; the id and the other fields pass through unchanged.
    const Matiere propre =
        matiere.copyWith({.code = matiere.code.trimmed().toUpper(), .libelle = matiere.libelle.trimmed()});
    // The lambda holds its own copies of the pointer and the subject, so it does not depend on
    // this object.
    auto ecriture = checkedWrite<Recorded<Matiere>>(
        std::move(champs), QStringLiteral("La matière contient des erreurs."), [repository, propre]() {
            return propre.id.isEmpty() ? repository->creerMatiere(propre)
                                       : repository->modifierMatiere(propre);
        });
    co_return co_await std::move(ecriture);
}

Matiere matiereDuFormulaire(const std::optional<Matiere>& editee, const FormulaireMatiere& champs,
                            const QString& etablissementUtilisateur) {
    Matiere m;
    if (editee) {
        m.id = editee->id;
        m.etablissementId = editee->etablissementId;
    } else {
        m.etablissementId = etablissementUtilisateur;
    }
    m.code = champs.code.trimmed();
    m.libelle = champs.libelle.trimmed();
    m.actif = champs.actif;
    const QString observations = champs.observations.trimmed();
    // Blank observations stay none instead of becoming an empty text.
    if (!observations.isEmpty())
        m.observations = observations;
    return m;
}

} // namespace korvane
