#pragma once

#include "engine/korvane_engine.h"
#include "plugins/api/plugin_export.h"

// Publishes the UrlLauncher over the system's handlers under "url_launcher".
KV_PLUGIN_EXPORT void korvane_url_launcher_plugin_register(KvPluginRegistrar* registrar);
