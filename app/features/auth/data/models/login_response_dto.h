#pragma once

#include "features/auth/data/models/user_dto.h"

#include <QString>

#include <nlohmann/json.hpp>

namespace korvane {

// The sign-in answer: { "tokens": { "accessToken", "refreshToken" }, "user": {...} }.
struct LoginResponseDto {
    QString accessToken;
    QString refreshToken;
    UserDto user;

    // Throws JsonShapeError when a required part is missing or mistyped.
    static LoginResponseDto fromJson(const nlohmann::ordered_json& json);
};

} // namespace korvane
