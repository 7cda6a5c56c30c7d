#pragma once

#include "runner/engine_api.h"
#include "runner/native_plugins.h"
#include "runner/platform.h"
#include "runner/window_system.h"

#include <span>

namespace korvane::runner {

inline constexpr const char* kWindowTitle = "KORVANE";
inline constexpr Point kWindowOrigin{10, 10};
inline constexpr Size kWindowSize{1280, 720};
inline constexpr const char* kProjectRoot = "data";

struct RunnerEnvironment {
    Platform& platform;
    WindowSystem& windows;
    EngineApi& engine;
    std::span<const NativePlugin> plugins;
};

// The program: prepares the process, opens the main window over the engine and runs the message
// loop until the window is destroyed. 0 then; 1 when the window could not be opened.
int runKorvane(const RunnerEnvironment& environment);

// Creates a console for the process and points the standard streams at it.
void openDebugConsole(Platform& platform, EngineApi& engine);

} // namespace korvane::runner
