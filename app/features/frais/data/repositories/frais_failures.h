#pragma once

#include "core/network/remote_call.h"

#include <QString>

#include <exception>

namespace korvane {

// How the fees repository turns a web-service error into a Failure: connection troubles give
// NetworkFailure, 401 and 403 AuthFailure "Identifiants incorrects.", 404 NotFoundFailure
// "Ressource introuvable.", anything else ServerFailure "Erreur serveur".
const FailureTable& fraisFailures();

// Whether the service answered and refused a payment: a 4xx status other than 401 (a refused
// token refresh), 408 and 429, which are worth sending again.
bool estRefusPaiement(const http::HttpError& error);

// Whether the service answered with a success status (its answer then could not be read).
bool estAccepte(const http::HttpError& error);

// The text of an error for the logs.
QString texteErreur(const std::exception_ptr& error);

} // namespace korvane
