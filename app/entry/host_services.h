#pragma once

#include "engine/app_abi.h"
#include "framework/state/provider_scope.h"
#include "plugins/api/connectivity_source.h"
#include "plugins/api/file_selector.h"
#include "plugins/api/print_sink.h"
#include "plugins/api/secure_storage.h"

#include <memory>
#include <vector>

namespace korvane::entry {

// The plug-in services the application logic is built over when the runner hosts it. A missing
// one stays null, and the application keeps its own default for it. They are borrowed: the
// engine owns them and keeps them until the application is stopped.
struct HostServices {
    std::shared_ptr<SecureStorage> secureStorage;
    std::shared_ptr<ConnectivitySource> connectivity;
    std::shared_ptr<pdf::PrintSink> printSink;
    std::shared_ptr<services::FileSelector> fileSelector;
};

HostServices lookUpHostServices(const KvAppHost& host);

// The provider overrides that put the published secure storage, connectivity and file selector in
// place of the application's own.
std::vector<state::Override> serviceOverrides(const HostServices& services);

} // namespace korvane::entry
