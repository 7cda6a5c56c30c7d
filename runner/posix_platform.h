#pragma once

#include "runner/platform.h"

#include <memory>

class QSocketNotifier;

namespace korvane::runner {

// The platform layer on POSIX systems. The process inherits its parent's terminal, so the parent
// console always counts as attached; there is no COM and no theme value, so the title bar is left
// as the window manager draws it; SIGTERM becomes a close request of the main window.
class PosixPlatform final : public Platform {
public:
    // Keeps a copy of the arguments: Qt removes its own options from argv.
    PosixPlatform(int argc, const char* const* argv);
    ~PosixPlatform() override;

    bool attachParentConsole() override { return true; }
    bool debuggerPresent() override;
    bool allocateConsole() override { return false; }
    bool reopenOnConsole(StandardStream stream) override;
    void duplicateStandardOutputOnto(int descriptor) override;
    void syncFormattedStreams() override;

    void initializeCom() override {}
    void uninitializeCom() override {}

    std::optional<std::vector<std::string>> commandLine() override { return arguments_; }

    std::optional<std::uint32_t> readAppsUseLightTheme() override { return std::nullopt; }
    void setDarkTitleBar(WindowHandle, bool) override {}

    void watchTerminationRequests(std::function<void()> requestClose) override;

private:
    std::vector<std::string> arguments_;
    std::function<void()> requestClose_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace korvane::runner
