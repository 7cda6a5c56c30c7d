/*
 * Maps each web-service error of a grade write to a failure kind and its French text, the
 * catch-all for HTTP errors listed after the statuses that have their own entry.
 */
#include "features/bulletins/data/repositories/bulletins_failures.h"

#include "core/errors/failures.h"

namespace korvane {

const FailureTable& bulletinsFailures() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const FailureTable table{
        {
            {onNetworkError(), FailureKind::Network, Wording::Fixed, NetworkFailure::standardMessage()},
            {onStatus(401), FailureKind::Auth, Wording::Fixed, AuthFailure::standardMessage()},
            {onStatus(403), FailureKind::Auth, Wording::Fixed, AuthFailure::standardMessage()},
            {onStatus(404), FailureKind::NotFound, Wording::Fixed, NotFoundFailure::standardMessage()},
            {onAnyHttpError(), FailureKind::Server, Wording::ErrorMessage, QStringLiteral("Erreur serveur")},
        },
        QStringLiteral("Échec inattendu d'un appel au service web des notes"),
    };
    return table;
}

} // namespace korvane
