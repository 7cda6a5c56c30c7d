#pragma once

#include "core/network/remote_call.h"

namespace korvane {

// How the fees repository turns a web-service error into a Failure: connection troubles give
// NetworkFailure, 401 and 403 AuthFailure "Identifiants incorrects.", 404 NotFoundFailure with
// the answer's "message" (else "Ressource introuvable."), anything else ServerFailure with the
// answer's "message" (else "Erreur serveur"). A write's 403 gives the service's own refusal.
const FailureTable& fraisFailures();

} // namespace korvane
