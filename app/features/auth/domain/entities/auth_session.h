#pragma once

#include "core/auth/user.h"

namespace korvane {

// What a successful sign-in gives.
struct AuthSession {
    User user;
    // Its tokens are kept in memory: the session is not restored at the next start.
    bool keptForThisRunOnly = false;
};

} // namespace korvane
