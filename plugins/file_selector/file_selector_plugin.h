#pragma once

#include "engine/korvane_engine.h"
#include "plugins/api/plugin_export.h"

// Publishes the FileSelector over the system's file dialog under "file_selector".
KV_PLUGIN_EXPORT void korvane_file_selector_plugin_register(KvPluginRegistrar* registrar);
