#pragma once

#include <QString>

#include <exception>

namespace korvane::http {

// The text form of an error as a page shows it: for an HttpError carrying a cause (the
// application's mapped exception), the cause's text; the transport's wrapper (kind, method,
// path) is for the log. Any other exception gives what(); anything else "Erreur inconnue".
QString errorTextForUsers(const std::exception_ptr& error);

} // namespace korvane::http
