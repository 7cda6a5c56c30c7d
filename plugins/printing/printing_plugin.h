#pragma once

#include "engine/korvane_engine.h"
#include "plugins/api/plugin_export.h"

// Publishes the PrintSink over the system's print dialogs under "printing".
KV_PLUGIN_EXPORT void korvane_printing_plugin_register(KvPluginRegistrar* registrar);
