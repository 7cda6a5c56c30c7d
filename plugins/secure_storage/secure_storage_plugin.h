#pragma once

#include "engine/korvane_engine.h"
#include "plugins/api/plugin_export.h"

// Publishes the platform's secure storage (the system keychain, or memory for the run when there
// is none), under the application's SecureStorage interface, under "secure_storage".
KV_PLUGIN_EXPORT void korvane_secure_storage_plugin_register(KvPluginRegistrar* registrar);
