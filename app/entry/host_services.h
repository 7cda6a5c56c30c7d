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

// Whether the engine still holds the services it lent.
struct ServiceLoan {
    bool open = true;
};

// The plug-in services the application logic is built over when the runner hosts it. A missing
// one stays null, and the application keeps its own default for it. The engine owns the
// services and deletes them once the application is stopped, while a task may still hold one:
// each is reached through a stand-in the application owns, and after giveBack() the stand-ins
// answer as a platform without the service would (offline, storage and printing unavailable, no
// file chosen) instead of reaching a deleted object.
struct HostServices {
    std::shared_ptr<SecureStorage> secureStorage;
    std::shared_ptr<ConnectivitySource> connectivity;
    std::shared_ptr<pdf::PrintSink> printSink;
    std::shared_ptr<services::FileSelector> fileSelector;
    std::shared_ptr<ServiceLoan> loan = std::make_shared<ServiceLoan>();

    void giveBack() const { loan->open = false; }
};

HostServices lookUpHostServices(const KvAppHost& host);

// The provider overrides that put the published secure storage, connectivity and file selector in
// place of the application's own.
std::vector<state::Override> serviceOverrides(const HostServices& services);

} // namespace korvane::entry
