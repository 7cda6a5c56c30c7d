#pragma once

#include "engine/korvane_engine.h"
#include "plugins/api/plugin_export.h"

// Publishes the platform's report of the interfaces that are up (PlatformConnectivitySource, under
// the application's ConnectivitySource interface) under "connectivity".
KV_PLUGIN_EXPORT void korvane_connectivity_plugin_register(KvPluginRegistrar* registrar);
