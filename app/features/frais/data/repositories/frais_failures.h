#pragma once

#include "core/network/remote_call.h"

namespace korvane {

// How the fees repository turns a web-service error into a Failure: connection troubles give
// NetworkFailure, 401 and 403 AuthFailure "Identifiants incorrects.", 404 NotFoundFailure
// "Ressource introuvable.", anything else ServerFailure "Erreur serveur".
const FailureTable& fraisFailures();

} // namespace korvane
