/*
 * Supplies the table that pairs each handled cause of a web-service error with a failure kind, a
 * wording mode and a French text.
 */
#include "core/school_register/eleve_failures.h"

namespace korvane {

const FailureTable& elevesFailures() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The language makes this initialisation safe when several threads call at once.
    static const FailureTable table{
        {
            {onCause(CauseKind::Validation), FailureKind::Validation, Wording::Cause,
             QStringLiteral("Données invalides."), true},
            {onCause(CauseKind::NotFound), FailureKind::NotFound, Wording::Cause,
             NotFoundFailure::standardMessage()},
            {onCause(CauseKind::Forbidden), FailureKind::Forbidden, Wording::Fixed,
             ForbiddenFailure::standardMessage()},
            {onCause(CauseKind::Unauthorized), FailureKind::Unauthorized, Wording::Fixed,
             UnauthorizedFailure::standardMessage()},
            {onCause(CauseKind::Server), FailureKind::Server, Wording::Cause,
             QStringLiteral("Erreur serveur.")},
            {onCause(CauseKind::Network), FailureKind::Network, Wording::Cause,
             NetworkFailure::standardMessage()},
        },
        QStringLiteral("Échec inattendu d'un appel au service web des élèves"),
    };
    return table;
}

} // namespace korvane
