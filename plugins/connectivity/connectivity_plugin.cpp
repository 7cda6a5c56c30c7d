/*
 * Creates a PlatformConnectivitySource with its default arguments and gives its ownership to
 * publishService(), under the ConnectivitySource interface.
 */
#include "plugins/connectivity/connectivity_plugin.h"

#include "plugins/connectivity/platform_connectivity_source.h"
#include "plugins/api/connectivity_source.h"

void korvane_connectivity_plugin_register(KvPluginRegistrar* registrar) {
    korvane::engine::publishService<korvane::ConnectivitySource>(
        registrar, std::make_unique<korvane::PlatformConnectivitySource>());
}
