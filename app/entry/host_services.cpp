#include "entry/host_services.h"

#include "core/core_providers.h"
#include "plugins/api/plugin_names.h"

namespace korvane::entry {

namespace {

template <class Service> std::shared_ptr<Service> borrow(const KvAppHost& host, const char* pluginName) {
    Service* service = engine::findService<Service>(host, pluginName);
    if (!service)
        return nullptr;
    return std::shared_ptr<Service>(service, [](Service*) {});
}

} // namespace

HostServices lookUpHostServices(const KvAppHost& host) {
    HostServices services;
    services.connectivity = borrow<ConnectivitySource>(host, plugins::kConnectivityPlugin);
    services.secureStorage = borrow<SecureStorage>(host, plugins::kSecureStoragePlugin);
    services.printSink = borrow<pdf::PrintSink>(host, plugins::kPrintingPlugin);
    services.fileSelector = borrow<services::FileSelector>(host, plugins::kFileSelectorPlugin);
    return services;
}

std::vector<state::Override> serviceOverrides(const HostServices& services) {
    std::vector<state::Override> overrides;
    if (services.secureStorage)
        overrides.push_back(secureStorageProvider.overrideWithValue(services.secureStorage));
    if (services.connectivity)
        overrides.push_back(connectivitySourceProvider.overrideWithValue(services.connectivity));
    if (services.fileSelector)
        overrides.push_back(fileSelectorProvider.overrideWithValue(services.fileSelector));
    return overrides;
}

} // namespace korvane::entry
