#pragma once

#include "core/errors/failures.h"
#include "framework/http/http_error.h"

#include <QString>

#include <exception>

namespace korvane {

// How the student and class repositories turn a web-service error into a Failure: by the kind
// of the AppException the error carries (see the table in eleve_failures.cpp).
FailurePtr eleveFailureFor(const http::HttpError& error);

// A failure that is neither a web-service error: a store error gives CacheFailure, anything
// else UnknownFailure; both standard texts. Logged as an error with `contexte`.
FailurePtr eleveUnexpectedFailure(const std::exception_ptr& error, const QString& contexte);

// The text of an error for the logs: the AppException's message, else the error's own.
QString messageOf(const http::HttpError& error);
QString describe(const std::exception_ptr& error);

} // namespace korvane
