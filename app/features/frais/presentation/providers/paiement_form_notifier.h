#pragma once

#include "core/errors/failures.h"
#include "core/errors/result.h"
#include "features/frais/domain/entities/paiement.h"
#include "features/frais/domain/usecases/frais_use_cases.h"
#include "framework/state/notifier.h"

#include <qcoro/qcorotask.h>

#include <variant>

namespace korvane {

struct PaiementFormIdle {
    friend bool operator==(const PaiementFormIdle&, const PaiementFormIdle&) = default;
};
struct PaiementFormSubmitting {
    friend bool operator==(const PaiementFormSubmitting&, const PaiementFormSubmitting&) = default;
};
// The payment the repository returned, with its id and receipt number; `deferred` when the
// service has not received the change yet (Deferral).
struct PaiementFormSuccess {
    Paiement paiement;
    Deferral deferred{};
    friend bool operator==(const PaiementFormSuccess& a, const PaiementFormSuccess& b) {
        return a.paiement == b.paiement && a.paiement.numeroRecu == b.paiement.numeroRecu &&
               a.deferred == b.deferred;
    }
};
struct PaiementFormError {
    FailurePtr failure;
    friend bool operator==(const PaiementFormError& a, const PaiementFormError& b) {
        return a.failure == b.failure;
    }
};

using PaiementFormState =
    std::variant<PaiementFormIdle, PaiementFormSubmitting, PaiementFormSuccess, PaiementFormError>;

// The payment being taken at the cash desk.
class PaiementFormNotifier : public state::Notifier<PaiementFormState> {
public:
    PaiementFormState build() override { return PaiementFormIdle{}; }

    // Submitting, then the use case; on success the payment list and every financial file are
    // invalidated before the final state is published.
    QCoro::Task<void> encaisser(Paiement paiement);
    // The same for a payment the use case assembles from what the cash desk hands over.
    QCoro::Task<void> encaisser(EncaissementParams params);
    PaiementFormState reset();

    // The journal's actions: Submitting, then the use case; on success the payment list, that
    // student's financial file of the payment's year and that student's account are invalidated.
    QCoro::Task<void> annuler(QString annulePar, QString motif, QString paiementId);
    QCoro::Task<void> valider(QString paiementId, QString validePar);

private:
    QCoro::Task<void> publierEncaissement(QCoro::Task<Result<Recorded<Paiement>>> encaissement);
    QCoro::Task<void> publierChangementStatut(QCoro::Task<Result<Recorded<Paiement>>> changement);
};

} // namespace korvane
