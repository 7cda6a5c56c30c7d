#pragma once

#include "engine/app_abi.h"
#include "plugins/api/interface_state_source.h"
#include "plugins/api/print_sink.h"
#include "plugins/api/secure_storage.h"

namespace korvane::entry {

// The plug-in services the application logic is built over when the runner hosts it. A missing
// one stays null, and the application keeps its own default for it.
struct HostServices {
    services::SecureStorage* secureStorage = nullptr;
    services::InterfaceStateSource* connectivity = nullptr;
    services::PrintSink* printSink = nullptr;
};

HostServices lookUpHostServices(const KvAppHost& host);

} // namespace korvane::entry
