/*
 * Runs the program from start to exit code: console and COM setup, main window, message loop, then
 * teardown. The loop ends because the window, told to quit when closed, posts a quit on its
 * Destroy message.
 */
#include "runner/runner.h"

#include "runner/command_line.h"
#include "runner/engine_window.h"

namespace korvane::runner {

void openDebugConsole(Platform& platform, EngineApi& engine) {
    if (!platform.allocateConsole())
        return;
    if (!platform.reopenOnConsole(StandardStream::Output))
        platform.duplicateStandardOutputOnto(1);
    if (!platform.reopenOnConsole(StandardStream::Error))
        platform.duplicateStandardOutputOnto(2);
    platform.syncFormattedStreams();
    engine.resyncOutputStreams();
}

int runKorvane(const RunnerEnvironment& environment) {
    Platform& platform = environment.platform;
    // The debugger is asked about only when no parent console could be attached; PosixPlatform
    // always reports one, so it skips this branch.
    if (!platform.attachParentConsole() && platform.debuggerPresent())
        openDebugConsole(platform, environment.engine);

    platform.initializeCom();

    const EngineProject project{kProjectRoot, commandLineArgumentsUtf8(platform)};

    EngineWindow window(environment.windows, platform, environment.engine, project, environment.plugins);
    if (!window.openWindow(kWindowTitle, kWindowOrigin, kWindowSize))
        return 1; // the window is released on the way out; COM stays initialised
    // Set only after a successful open, so tearing down a window that failed to open posts no
    // quit.
    window.setQuitWhenClosed(true);
    platform.watchTerminationRequests([&window, &environment] {
        // The handle is null once the window is destroyed, so a late request does nothing.
        if (WindowHandle handle = window.windowHandle())
            environment.windows.requestClose(handle);
    });

    environment.windows.runMessageLoop();
    // The callback refers to the local window and must be dropped before that goes out of scope.
    platform.watchTerminationRequests({});

    platform.uninitializeCom();
    return 0;
}

} // namespace korvane::runner
