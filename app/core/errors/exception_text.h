#pragma once

#include "framework/http/http_error.h"

#include <QString>

#include <exception>
#include <optional>

namespace korvane {

// What was raised, in words, for a log line or a message. An HTTP error gives the message of its
// AppException (the error interceptor's), else its answer's "message", else its own message,
// else `noWords` (its what() when not given); another standard exception its what(); anything
// else "Erreur inconnue"; no error at all "".
QString describeException(const std::exception_ptr& error,
                          const std::optional<QString>& noWords = std::nullopt);
QString describeException(const http::HttpError& error, const std::optional<QString>& noWords = std::nullopt);

} // namespace korvane
