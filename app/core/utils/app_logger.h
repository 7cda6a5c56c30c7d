#pragma once

#include "framework/log/logger.h"

namespace korvane {

// The application logger: appLogger().e(...), .w(...), .i(...), .d(...).
inline log::Logger& appLogger() { return log::logger(); }

} // namespace korvane
