#pragma once

#include "features/frais/domain/repositories/frais_repository.h"

#include <memory>
#include <optional>

namespace korvane {

struct AnnulerPaiementParams {
    QString paiementId;
    QString motif;
    // The id of the user who cancels.
    QString annulePar;
};

struct ValiderPaiementParams {
    QString paiementId;
    QString validePar;
};

// Checks a cancellation (each field on its own), then hands it to the repository unchanged.
class AnnulerPaiementUseCase {
public:
    explicit AnnulerPaiementUseCase(std::shared_ptr<FraisRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<Result<Recorded<Paiement>>> call(AnnulerPaiementParams params) const;
    // The field errors of a cancellation, in field order; empty when it may go.
    static FieldErrors valider(const AnnulerPaiementParams& params);
    // The motive's text of error, nothing when the motive is long enough (the dialog asks first).
    static std::optional<QString> erreurMotif(const QString& motif);

private:
    std::shared_ptr<FraisRepository> repository_;
};

// Refuses an empty payment id, then an empty validator; otherwise the repository's answer.
class ValiderPaiementUseCase {
public:
    explicit ValiderPaiementUseCase(std::shared_ptr<FraisRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<Result<Recorded<Paiement>>> call(ValiderPaiementParams params) const;

private:
    std::shared_ptr<FraisRepository> repository_;
};

} // namespace korvane
