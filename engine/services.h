// Typed publishing and look-up of plug-in services over the engine's C interface. A service
// interface names itself with `static constexpr const char* kServiceType`, or, when it belongs to
// the application logic and knows nothing of the engine, by a specialisation of `serviceType`.
#pragma once

#include "engine/app_abi.h"
#include "engine/korvane_engine.h"

#include <memory>

namespace korvane::engine {

template <class Service> inline constexpr const char* serviceType = Service::kServiceType;

template <class Service> bool publishService(KvPluginRegistrar* registrar, std::unique_ptr<Service> service) {
    return kv_plugin_registrar_publish_service(registrar, serviceType<Service>, service.release(),
                                               [](void* p) { delete static_cast<Service*>(p); });
}

template <class Service> Service* findService(const KvAppHost& host, const char* name) {
    if (!host.find_service)
        return nullptr;
    return static_cast<Service*>(host.find_service(host.services, name, serviceType<Service>));
}

} // namespace korvane::engine
