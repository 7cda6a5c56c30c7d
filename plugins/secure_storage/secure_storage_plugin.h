#pragma once

#include "engine/korvane_engine.h"
#include "plugins/api/plugin_export.h"

// Publishes the keychain-backed SecureStorage under "secure_storage".
KV_PLUGIN_EXPORT void korvane_secure_storage_plugin_register(KvPluginRegistrar* registrar);
