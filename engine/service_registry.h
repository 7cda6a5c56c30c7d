#pragma once

#include "engine/korvane_engine.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvane::engine {

// The services the plug-ins published, one per plug-in name, each tagged with its interface.
class ServiceRegistry {
public:
    ServiceRegistry() = default;
    ~ServiceRegistry();
    ServiceRegistry(const ServiceRegistry&) = delete;
    ServiceRegistry& operator=(const ServiceRegistry&) = delete;

    // False (and the service released at once) when the name already has a service.
    bool publish(std::string_view name, std::string_view typeTag, void* service, KvServiceRelease release);
    // Null when nothing is published under that name or when it implements another interface.
    void* find(std::string_view name, std::string_view typeTag) const;
    // Releases every service, the last published first.
    void clear();

private:
    struct Entry {
        std::string name;
        std::string typeTag;
        void* service = nullptr;
        KvServiceRelease release = nullptr;
    };
    std::vector<Entry> entries_;
};

} // namespace korvane::engine
