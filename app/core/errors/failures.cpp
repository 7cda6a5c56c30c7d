/*
 * Formats a failure as text and finds a field's message, the first one when a name occurs twice.
 */
#include "core/errors/failures.h"

namespace korvane {

QString Failure::toString() const {
    return kindName() + QLatin1Char('(') + code() + QStringLiteral("): ") + message_;
}

std::optional<QString> fieldError(const FieldErrors& errors, const QString& field) {
    for (const auto& [name, message] : errors)
        if (name == field)
            return message;
    return std::nullopt;
}

} // namespace korvane
