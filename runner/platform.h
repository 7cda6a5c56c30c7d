#pragma once

#include "runner/window_system.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane::runner {

enum class StandardStream { Output, Error };

// The process-level calls that only some systems have: consoles, COM, the user's theme setting,
// the title bar, and termination requests.
class Platform {
public:
    virtual ~Platform() = default;

    virtual bool attachParentConsole() = 0;
    virtual bool debuggerPresent() = 0;
    virtual bool allocateConsole() = 0;
    virtual bool reopenOnConsole(StandardStream stream) = 0;
    virtual void duplicateStandardOutputOnto(int descriptor) = 0;
    virtual void syncFormattedStreams() = 0;

    virtual void initializeCom() = 0;
    virtual void uninitializeCom() = 0;

    // The whole command line, program name first, as the system gives it; nothing when it cannot
    // be split.
    virtual std::optional<std::vector<std::string>> commandLine() = 0;

    // The user's "AppsUseLightTheme" value; nothing when it cannot be read.
    virtual std::optional<std::uint32_t> readAppsUseLightTheme() = 0;
    virtual void setDarkTitleBar(WindowHandle window, bool dark) = 0;

    // `requestClose` runs on the GUI thread when the system asks the program to end.
    virtual void watchTerminationRequests(std::function<void()> requestClose) = 0;
};

} // namespace korvane::runner
