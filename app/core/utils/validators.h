#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace korvane {

// A form-field check: takes the field's text (absent when the field has none) and gives
// nothing when the value is accepted, else the message to show under the field.
using Validator = std::function<std::optional<QString>(const std::optional<QString>& value)>;

class Validators {
public:
    // "<label> est requis" unless the value holds something besides white space.
    static std::optional<QString> requis(const std::optional<QString>& value, const QString& label);
    // An empty value is accepted: the field is optional unless combined with requis.
    static std::optional<QString> email(const std::optional<QString>& value);
    // Eight digits, white space between them allowed.
    static std::optional<QString> telephone(const std::optional<QString>& value);
    // Runs the validators in order on the same value; the first message wins.
    static Validator compose(std::vector<Validator> validators);
};

} // namespace korvane
