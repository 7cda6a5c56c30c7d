#pragma once

#include <QString>

#include <stdexcept>

namespace korvane {

// An answer of the web service that does not have the expected shape: a required key missing,
// a value of another type, a date that does not parse. Not an HTTP-client error.
class JsonShapeError : public std::runtime_error {
public:
    explicit JsonShapeError(const QString& message)
        : std::runtime_error(message.toStdString()) {}
};

} // namespace korvane
