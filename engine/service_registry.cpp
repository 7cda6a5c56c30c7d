/*
 * Holds services in publishing order, finds them by a linear scan on the name, and passes each to
 * its release function on clear or destruction.
 */
#include "engine/service_registry.h"

namespace korvane::engine {

ServiceRegistry::~ServiceRegistry() {
    clear();
}

bool ServiceRegistry::publish(std::string_view name, std::string_view typeTag, void* service,
                              KvServiceRelease release) {
    // A null service is refused without calling release.
    if (!service)
        return false;
    for (const Entry& e : entries_) {
        if (e.name == name) {
            if (release)
                release(service);
            return false;
        }
    }
    entries_.push_back({std::string(name), std::string(typeTag), service, release});
    return true;
}

void* ServiceRegistry::find(std::string_view name, std::string_view typeTag) const {
    for (const Entry& e : entries_) {
        if (e.name == name)
            return e.typeTag == typeTag ? e.service : nullptr;
    }
    return nullptr;
}

void ServiceRegistry::clear() {
    while (!entries_.empty()) {
        // Moved out and popped before release runs, so a release function that calls back into the
        // registry finds a consistent list.
        Entry e = std::move(entries_.back());
        entries_.pop_back();
        if (e.release)
            e.release(e.service);
    }
}

} // namespace korvane::engine
