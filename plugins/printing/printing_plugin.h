#pragma once

#include "engine/korvane_engine.h"
#include "plugins/api/plugin_export.h"

// Publishes the PDF layer's sink over the system's dialogs (print preview, printing, saving a
// copy) under "printing".
KV_PLUGIN_EXPORT void korvane_printing_plugin_register(KvPluginRegistrar* registrar);
