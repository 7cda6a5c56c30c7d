// The platform's report of the network interfaces that are up, as the connectivity plug-in
// publishes it: an object of the application's own ConnectivitySource.
#pragma once

#include "core/network/connectivity_source.h"
#include "engine/services.h"

namespace korvane::engine {

template <> inline constexpr const char* serviceType<ConnectivitySource> = "korvane.ConnectivitySource/1";

} // namespace korvane::engine
