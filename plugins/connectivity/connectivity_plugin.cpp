#include "plugins/connectivity/connectivity_plugin.h"

#include "engine/services.h"
#include "plugins/connectivity/network_interface_state_source.h"

void korvane_connectivity_plugin_register(KvPluginRegistrar* registrar) {
    using korvane::plugins::NetworkInterfaceStateSource;
    korvane::engine::publishService<korvane::services::InterfaceStateSource>(
        registrar, NetworkInterfaceStateSource::createForPlatform());
}
