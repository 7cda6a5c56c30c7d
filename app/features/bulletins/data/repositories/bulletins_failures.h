#pragma once

#include "core/network/remote_call.h"

namespace korvane {

// How the grades' writes turn a web-service error into a Failure: connection troubles and
// time-outs give NetworkFailure, 401 and 403 AuthFailure "Identifiants incorrects.", 404
// NotFoundFailure "Ressource introuvable.", anything else ServerFailure "Erreur serveur". The body
// of an error answer is not read.
const FailureTable& bulletinsFailures();

} // namespace korvane
