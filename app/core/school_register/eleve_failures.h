#pragma once

#include "core/errors/failures.h"
#include "core/network/remote_call.h"
#include "framework/http/http_error.h"

#include <QString>

#include <exception>

namespace korvane {

// How the student and class repositories turn a web-service error into a Failure: by the kind
// of the AppException the error carries; any other kind gives UnknownFailure's standard text.
const FailureTable& elevesFailures();

// A failure that is no web-service error: a store error gives CacheFailure, anything else
// UnknownFailure; both with their standard texts. Logged as an error with `contexte`.
FailurePtr eleveUnexpectedFailure(const std::exception_ptr& error, const QString& contexte);

// The text of an error for the logs: the AppException's message, else the error's own.
QString messageOf(const http::HttpError& error);
QString describe(const std::exception_ptr& error);

} // namespace korvane
