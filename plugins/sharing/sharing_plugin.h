#pragma once

#include "engine/korvane_engine.h"
#include "plugins/api/plugin_export.h"

// Publishes the SaveCopySink over the system's file dialog under "sharing".
KV_PLUGIN_EXPORT void korvane_sharing_plugin_register(KvPluginRegistrar* registrar);
