#pragma once

#include "core/errors/result.h"
#include "features/bulletins/domain/repositories/bulletins_repository.h"

#include <QDate>

#include <memory>
#include <optional>

namespace korvane {

// The highest ordre of a type: 3 terms or 2 semesters in a year.
int ordreMaximum(TypePeriode type);
// "1ᵉʳ Trimestre", "2ᵉ Semestre".
QString libelleAutomatique(TypePeriode type, int ordre);

// Checks a period, then creates it (empty id) or updates it. Field errors under "libelle",
// "anneeAcademique", "etablissementId", "dates" and "ordre".
class CreerOuModifierPeriodeUseCase {
public:
    explicit CreerOuModifierPeriodeUseCase(std::shared_ptr<BulletinsRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<Result<Recorded<PeriodeEvaluation>>> call(PeriodeEvaluation periode) const;

    static FieldErrors erreurs(const PeriodeEvaluation& periode);

private:
    std::shared_ptr<BulletinsRepository> repository_;
};

struct FormulairePeriode {
    TypePeriode type = TypePeriode::trimestre;
    int ordre = 1;
    QString libelle;
    QDate debut;
    QDate fin;
    StatutPeriode statut = StatutPeriode::ouverte;
};
// An edited period keeps its own establishment and academic year; a new one takes the user's
// establishment and the current year. Dates are local midnights.
PeriodeEvaluation periodeDuFormulaire(const std::optional<PeriodeEvaluation>& editee,
                                      const FormulairePeriode& champs, const QString& etablissementUtilisateur,
                                      const QString& anneeCourante);

} // namespace korvane
