// The entry points of the loadable application logic (data/app.so).
#include "engine/app_abi.h"
#include "entry/hosted_application.h"

#define KORVANE_APP_EXPORT extern "C" __attribute__((visibility("default")))

KORVANE_APP_EXPORT uint32_t korvane_app_abi_version(void) {
    return KV_APP_ABI_VERSION;
}

KORVANE_APP_EXPORT void* korvane_app_start(const KvAppHost* host) {
    if (!host || host->abi_version != KV_APP_ABI_VERSION || !host->view)
        return nullptr;
    // Nothing may cross the C boundary as an exception.
    try {
        return new korvane::entry::HostedApplication(*host);
    } catch (...) {
        return nullptr;
    }
}

KORVANE_APP_EXPORT void korvane_app_stop(void* app) {
    delete static_cast<korvane::entry::HostedApplication*>(app);
}
