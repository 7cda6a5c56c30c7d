/*
 * Holds the two sign-in texts and writes them, converted to UTF-8, as an ordered JSON object.
 */
#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace korvane {

struct LoginRequestDto {
    QString email;
    QString motDePasse;

    // { "email": ..., "motDePasse": ... }
    nlohmann::ordered_json toJson() const {
        return {{"email", email.toStdString()}, {"motDePasse", motDePasse.toStdString()}};
    }
};

} // namespace korvane
