// The protected key-value store of the sign-in tokens, as the secure-storage plug-in publishes
// it: an object of the application's own SecureStorage.
#pragma once

#include "core/auth/secure_storage.h"
#include "engine/services.h"

namespace korvane::engine {

template <> inline constexpr const char* serviceType<SecureStorage> = "korvane.SecureStorage/3";

} // namespace korvane::engine
