#include "entry/host_services.h"

#include "engine/services.h"
#include "plugins/api/plugin_names.h"

namespace korvane::entry {

HostServices lookUpHostServices(const KvAppHost& host) {
    HostServices services;
    services.connectivity =
        engine::findService<services::InterfaceStateSource>(host, plugins::kConnectivityPlugin);
    services.secureStorage =
        engine::findService<services::SecureStorage>(host, plugins::kSecureStoragePlugin);
    services.printSink = engine::findService<services::PrintSink>(host, plugins::kPrintingPlugin);
    return services;
}

} // namespace korvane::entry
