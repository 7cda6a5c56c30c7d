#pragma once

#include "core/errors/result.h"
#include "features/bulletins/domain/repositories/bulletins_repository.h"

#include <memory>
#include <optional>

namespace korvane {

// Checks a subject, then creates it (empty id) or updates it. Field errors under "code",
// "libelle" and "etablissementId"; the code is saved trimmed and in capitals.
class CreerOuModifierMatiereUseCase {
public:
    explicit CreerOuModifierMatiereUseCase(std::shared_ptr<BulletinsRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<Result<Recorded<Matiere>>> call(Matiere matiere) const;

    static FieldErrors erreurs(const Matiere& matiere);

private:
    std::shared_ptr<BulletinsRepository> repository_;
};

// What the subject form's fields make: an edited subject keeps its own establishment, a new one
// takes the user's; blank observations become none.
struct FormulaireMatiere {
    QString code;
    QString libelle;
    QString observations;
    bool actif = true;
};
Matiere matiereDuFormulaire(const std::optional<Matiere>& editee, const FormulaireMatiere& champs,
                            const QString& etablissementUtilisateur);

} // namespace korvane
