/*
 * Finds the most telling words for an error, going from the most specific source to the most
 * general.
 */
#include "core/errors/exception_text.h"

#include "core/network/api_error.h"
#include "framework/json/json_reading.h"

namespace korvane {

QString describeException(const http::HttpError& error, const std::optional<QString>& noWords) {
    // An AppException with an empty message is passed over, so the answer's own text can still be
    // used.
    if (const AppException* cause = appException(error); cause && !cause->message().isEmpty())
        return cause->message();
    if (error.response())
        if (auto message = json::lenientText(error.response()->data, "message"))
            return *message;
    if (error.message() && !error.message()->isEmpty())
        return *error.message();
    return noWords.value_or(QString::fromUtf8(error.what()));
}

QString describeException(const std::exception_ptr& error, const std::optional<QString>& noWords) {
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpError& e) {
        // Caught ahead of std::exception, so that an HTTP error gets the full search and not just
        // its what().
        return describeException(e, noWords);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Erreur inconnue");
}

} // namespace korvane
