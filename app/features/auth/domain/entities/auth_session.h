#pragma once

#include "core/auth/user.h"

namespace korvane {

// What a successful sign-in gives.
struct AuthSession {
    User user;
};

} // namespace korvane
