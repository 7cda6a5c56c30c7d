#pragma once

#include "engine/korvane_engine.h"
#include "plugins/api/plugin_export.h"

// Loads the SQLite library, logs its version and publishes SqliteLibrary under "sqlite".
KV_PLUGIN_EXPORT void korvane_sqlite_plugin_register(KvPluginRegistrar* registrar);
