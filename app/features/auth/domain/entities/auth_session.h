#pragma once

#include "features/auth/domain/entities/user.h"

namespace korvane {

// What a successful sign-in gives.
struct AuthSession {
    User user;
};

} // namespace korvane
