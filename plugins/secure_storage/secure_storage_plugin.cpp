#include "plugins/secure_storage/secure_storage_plugin.h"

#include "engine/services.h"
#include "plugins/secure_storage/keychain_secure_storage.h"

void korvane_secure_storage_plugin_register(KvPluginRegistrar* registrar) {
    korvane::engine::publishService<korvane::services::SecureStorage>(
        registrar, std::make_unique<korvane::plugins::KeychainSecureStorage>());
}
