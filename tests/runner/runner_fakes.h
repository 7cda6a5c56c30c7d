// Recording stand-ins for the runner's platform, window system and engine. All three write into
// one journal, so a test reads the order of every call across them.
#pragma once

#include "runner/engine_api.h"
#include "runner/native_plugins.h"
#include "runner/platform.h"
#include "runner/window_system.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace korvane::test {

using runner::MessageKind;
using runner::MessageResult;
using runner::Rect;
using runner::WindowHandle;
using runner::WindowMessage;

struct Journal {
    std::vector<std::string> calls;

    void add(std::string call) { calls.push_back(std::move(call)); }
    bool has(const std::string& call) const;
    int count(const std::string& call) const;
    // Index of the first call equal to `call`, -1 when absent.
    int indexOf(const std::string& call) const;
    // The calls from the first `from` (included) to the first `to` (excluded).
    std::vector<std::string> between(const std::string& from, const std::string& to) const;
};

std::string describe(const Rect& r);
std::string describe(MessageKind kind);

class FakePlatform final : public runner::Platform {
public:
    explicit FakePlatform(Journal& journal)
        : journal_(journal) {}

    bool attachResult = true;
    bool debugger = false;
    bool allocateResult = true;
    bool reopenOutputResult = true;
    bool reopenErrorResult = true;
    std::optional<std::vector<std::string>> line = std::vector<std::string>{"korvane"};
    std::optional<std::uint32_t> appsUseLightTheme;
    std::function<void()> terminationRequest;

    bool attachParentConsole() override;
    bool debuggerPresent() override;
    bool allocateConsole() override;
    bool reopenOnConsole(runner::StandardStream stream) override;
    void duplicateStandardOutputOnto(int descriptor) override;
    void syncFormattedStreams() override;
    void initializeCom() override;
    void uninitializeCom() override;
    std::optional<std::vector<std::string>> commandLine() override;
    std::optional<std::uint32_t> readAppsUseLightTheme() override;
    void setDarkTitleBar(WindowHandle window, bool dark) override;
    void watchTerminationRequests(std::function<void()> requestClose) override;

private:
    Journal& journal_;
};

class FakeWindowSystem final : public runner::WindowSystem {
public:
    explicit FakeWindowSystem(Journal& journal)
        : journal_(journal) {}

    struct Window {
        std::string name;
        Rect outer;
        Rect client;
        runner::WindowProcedure* procedure = nullptr;
        bool visible = false;
        bool destroyed = false;
    };

    bool createResult = true;
    // Runs inside runMessageLoop(); the loop then ends if a quit was posted.
    std::function<void()> loopBody;

    // Delivers a message to a window's procedure, as the system does.
    MessageResult deliver(WindowHandle window, const WindowMessage& message);
    MessageResult deliver(WindowHandle window, MessageKind kind);
    // Changes the client size of the window and delivers Size.
    void resizeClient(WindowHandle window, int width, int height);
    // Registers a window that the system did not create (the engine's view).
    WindowHandle adoptChild(const std::string& name);

    Window& window(WindowHandle handle) { return windows_.at(handle); }
    WindowHandle mainWindow() const { return mainWindow_; }
    bool quitPosted() const { return quitPosted_; }
    std::string nameOf(WindowHandle handle) const;

    bool registerWindowClass(std::string_view className) override;
    void unregisterWindowClass(std::string_view className) override;
    runner::MonitorHandle monitorNearest(runner::Point point) override;
    WindowHandle createWindow(std::string_view className, const std::string& title, const Rect& outer,
                              runner::WindowProcedure* procedure) override;
    void destroyWindow(WindowHandle window) override;
    bool showWindow(WindowHandle window) override;
    Rect clientRect(WindowHandle window) override;
    void setWindowRect(WindowHandle window, const Rect& outer) override;
    void setParent(WindowHandle child, WindowHandle parent) override;
    void moveWindow(WindowHandle window, const Rect& rect, bool repaint) override;
    void setFocus(WindowHandle window) override;
    MessageResult defaultProcessing(WindowHandle window, const WindowMessage& message) override;
    void requestClose(WindowHandle window) override;
    int runMessageLoop() override;
    void postQuit(int exitCode) override;

private:
    Journal& journal_;
    std::set<std::string, std::less<>> classes_;
    std::map<WindowHandle, Window> windows_;
    WindowHandle mainWindow_ = nullptr;
    std::uintptr_t nextHandle_ = 0x100;
    bool quitPosted_ = false;
    int exitCode_ = 0;
};

class FakeEngine final : public runner::EngineApi {
public:
    // The view is a window adopted by the fake window system.
    FakeEngine(Journal& journal, FakeWindowSystem& windows);
    // The view is what `makeView` gives (a real widget for the Qt window system); `releaseView`
    // runs when the controller is released.
    FakeEngine(Journal& journal, std::function<WindowHandle()> makeView, std::function<void()> releaseView);

    unsigned dpi = 96;
    bool createResult = true;
    bool hasEngine = true;
    bool hasView = true;
    // Messages the engine handles first, with result 42.
    std::set<MessageKind> handled;

    // Draws a frame: calls the next-frame callback once, if one is set.
    void drawFrame();
    bool released() const { return released_; }
    runner::EngineProject project() const { return project_; }
    WindowHandle view() const { return view_; }

    KvViewController* createViewController(int width, int height,
                                           const runner::EngineProject& project) override;
    void releaseViewController(KvViewController* controller) override;
    KvEngine* engineOf(KvViewController* controller) override;
    KvView* viewOf(KvViewController* controller) override;
    WindowHandle nativeWindowOf(KvView* view) override;
    KvPluginRegistrar* registrarFor(KvEngine* engine, const char* pluginName) override;
    void setNextFrameCallback(KvEngine* engine, KvNextFrameCallback callback, void* userData) override;
    void forceRedraw(KvViewController* controller) override;
    std::optional<MessageResult> offerTopLevelMessage(KvViewController* controller, WindowHandle window,
                                                      const WindowMessage& message) override;
    void reloadSystemFonts(KvEngine* engine) override;
    unsigned monitorDpi(runner::MonitorHandle monitor) override;
    void resyncOutputStreams() override;

private:
    Journal& journal_;
    std::function<WindowHandle()> makeView_;
    std::function<void()> releaseView_;
    WindowHandle view_ = nullptr;
    runner::EngineProject project_;
    KvNextFrameCallback callback_ = nullptr;
    void* userData_ = nullptr;
    bool released_ = false;
    std::map<std::string, int> registrars_;
};

// Seven plug-ins that write "register <name>" into the journal set with setPluginJournal().
std::vector<runner::NativePlugin> recordingPlugins();
void setPluginJournal(Journal* journal);

} // namespace korvane::test
