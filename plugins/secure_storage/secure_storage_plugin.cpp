/*
 * Publishes what makePlatformSecureStorage builds, a keychain storage wrapped in the memory
 * fallback, as the SecureStorage service.
 */
#include "plugins/secure_storage/secure_storage_plugin.h"

#include "plugins/secure_storage/keychain_secure_storage.h"
#include "plugins/api/secure_storage.h"

void korvane_secure_storage_plugin_register(KvPluginRegistrar* registrar) {
    korvane::engine::publishService<korvane::SecureStorage>(registrar, korvane::makePlatformSecureStorage());
}
