#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace korvane {

// Reads the claims of a JSON Web Token. The signature is not checked: the token is only read
// to learn its expiry and subject.
class JwtUtils {
public:
    // The claims as a JSON object, or nothing for anything that is not a readable token.
    static std::optional<nlohmann::ordered_json> decodePayload(const QString& token);
    // The instant of the integer "exp" claim, in UTC, or nothing.
    static std::optional<QDateTime> extractExpiry(const QString& token);
};

} // namespace korvane
