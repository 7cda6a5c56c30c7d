#pragma once

#include <QString>

#include <stdexcept>
#include <string>

namespace korvane::json {

// A JSON document of the wrong shape: a missing key, a value of the wrong type. Distinct
// from transport and store errors; the message names the key and what was found.
class JsonShapeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit JsonShapeError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

} // namespace korvane::json
