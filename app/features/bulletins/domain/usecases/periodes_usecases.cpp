/*
 * Turns the period form into a period, checks it and saves it. periodeDuFormulaire() builds the
 * period and keeps the id of an edited one; that id later decides in call() between update and
 * creation. call() gathers the field errors of erreurs() and passes them, with the write itself,
 * to checkedWrite(). The highest ordre accepted depends on the period's type.
 */
#include "features/bulletins/domain/usecases/periodes_usecases.h"

#include "core/errors/checked_write.h"

namespace korvane {

int ordreMaximum(TypePeriode type) { return type == TypePeriode::semestre ? 2 : 3; }

QString libelleAutomatique(TypePeriode type, int ordre) {
    const QString suffixe = ordre == 1 ? QStringLiteral("ᵉʳ") : QStringLiteral("ᵉ");
    return QString::number(ordre) + suffixe + QLatin1Char(' ') + type.libelle();
}

FieldErrors CreerOuModifierPeriodeUseCase::erreurs(const PeriodeEvaluation& periode) {
    FieldErrors erreurs;
    if (periode.libelle.trimmed().isEmpty())
        erreurs.emplace_back(QStringLiteral("libelle"), QStringLiteral("Le libellé est obligatoire."));
    if (periode.anneeAcademique.isEmpty())
        erreurs.emplace_back(QStringLiteral("anneeAcademique"), QStringLiteral("Année académique requise."));
    if (periode.etablissementId.isEmpty())
        erreurs.emplace_back(QStringLiteral("etablissementId"), QStringLiteral("Établissement requis."));
    // Both dates must be set and the start strictly earlier, so a period that starts and ends on
    // the same day is refused: the form gives both the same midnight.
    const bool ordonnees = periode.dateDebut.isValid() && periode.dateFin.isValid() &&
                           periode.dateDebut.epochMicroseconds() < periode.dateFin.epochMicroseconds();
    if (!ordonnees)
        erreurs.emplace_back(QStringLiteral("dates"),
                             QStringLiteral("La date de début doit précéder la date de fin."));
    const int maximum = ordreMaximum(periode.type);
    // A semester with ordre 3 is refused with "entre 1 et 2"; the same ordre passes for a term.
    if (periode.ordre < 1 || periode.ordre > maximum)
        erreurs.emplace_back(QStringLiteral("ordre"), QStringLiteral("L'ordre doit être entre 1 et %1 pour un %2.")
                                                          .arg(maximum)
                                                          .arg(periode.type.libelle().toLower()));
    return erreurs;
}

QCoro::Task<Result<Recorded<PeriodeEvaluation>>>
CreerOuModifierPeriodeUseCase::call(PeriodeEvaluation periode) const {
    auto repository = repository_;
    FieldErrors champs = erreurs(periode);
    // The label is saved trimmed. The checks read the period as received, trimming it themselves
    // for the blank test.
    const PeriodeEvaluation propre = periode.copyWith({.libelle = periode.libelle.trimmed()});
    // The lambda holds its own copies of the repository and the period, so it depends neither on
    // this object nor on the parameter.
    auto ecriture = checkedWrite<Recorded<PeriodeEvaluation>>(
        std::move(champs), QStringLiteral("Période invalide."), [repository, propre]() {
            return propre.id.isEmpty() ? repository->creerPeriode(propre) : repository->modifierPeriode(propre);
        });
    co_return co_await std::move(ecriture);
}

PeriodeEvaluation periodeDuFormulaire(const std::optional<PeriodeEvaluation>& editee,
                                      const FormulairePeriode& champs, const QString& etablissementUtilisateur,
                                      const QString& anneeCourante) {
    PeriodeEvaluation p;
    if (editee) {
        p.id = editee->id;
        p.etablissementId = editee->etablissementId;
        p.anneeAcademique = editee->anneeAcademique;
    } else {
        p.etablissementId = etablissementUtilisateur;
        p.anneeAcademique = anneeCourante;
    }
    p.type = champs.type;
    p.ordre = champs.ordre;
    p.libelle = champs.libelle.trimmed();
    // A date left unset in the form is skipped, so p keeps its default there.
    if (champs.debut.isValid())
        p.dateDebut = json::PreciseDateTime(champs.debut.startOfDay());
    if (champs.fin.isValid())
        p.dateFin = json::PreciseDateTime(champs.fin.startOfDay());
    p.statut = champs.statut;
    return p;
}

} // namespace korvane
