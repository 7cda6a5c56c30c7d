/*
 * Maps failed fee web-service calls to the failure kind and the text the user sees, as one shared
 * table that the repository's writes and schedule reads hand to the common call helpers.
 */
#include "features/frais/data/repositories/frais_failures.h"

#include "core/errors/failures.h"

namespace korvane {

const FailureTable& fraisFailures() {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const FailureTable table{
        {
            {onNetworkError(), FailureKind::Network, Wording::Fixed, NetworkFailure::standardMessage()},
            {onStatus(401), FailureKind::Auth, Wording::Fixed, AuthFailure::standardMessage()},
            {onStatus(403), FailureKind::Auth, Wording::Fixed, AuthFailure::standardMessage()},
            // A refusal is given in the service's own words when it has some.
            {onStatus(404), FailureKind::NotFound, Wording::Message, NotFoundFailure::standardMessage()},
            {onAnyHttpError(), FailureKind::Server, Wording::Message, QStringLiteral("Erreur serveur")},
        },
        QStringLiteral("Échec inattendu d'un appel au service web des frais"),
    };
    return table;
}

} // namespace korvane
