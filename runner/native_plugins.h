#pragma once

#include "engine/korvane_engine.h"

#include <span>

namespace korvane::runner {

struct NativePlugin {
    const char* name;
    void (*registerWithRegistrar)(KvPluginRegistrar* registrar);
};

// The seven native plug-ins, in the order they are registered.
std::span<const NativePlugin> nativePlugins();

} // namespace korvane::runner
