/*
 * Reads the sign-in answer from JSON: the outer object is checked first, then its tokens, and the
 * user part is handed to UserDto::fromJson. A shape error on the way leaves the caller with no
 * half-filled result.
 */
#include "features/auth/data/models/login_response_dto.h"

#include "framework/json/json_reading.h"

namespace korvane {

using namespace json;

LoginResponseDto LoginResponseDto::fromJson(const Json& json) {
    object(json, "réponse de connexion");
    const Json& tokens = object(requiredKey(json, "tokens"), "tokens");
    LoginResponseDto dto;
    dto.accessToken = requiredText(tokens, "accessToken");
    dto.refreshToken = requiredText(tokens, "refreshToken");
    dto.user = UserDto::fromJson(requiredKey(json, "user"));
    return dto;
}

} // namespace korvane
