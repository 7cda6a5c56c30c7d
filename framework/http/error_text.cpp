/*
 * Rethrows the stored exception to recover its type, then takes the text from the first matching
 * handler; a null pointer gives an empty string, not the fallback text.
 */
#include "framework/http/error_text.h"

#include "framework/http/http_error.h"

namespace korvane::http {

QString errorTextForUsers(const std::exception_ptr& error) {
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& e) {
        return QString::fromUtf8(e.cause() ? e.cause()->what() : e.what());
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Erreur inconnue");
}

} // namespace korvane::http
