#pragma once

#include "runner/engine_api.h"
#include "runner/platform.h"
#include "runner/window_system.h"

#include <string>

namespace korvane::runner {

// The runner's top-level window: created hidden at a position and outer size scaled to its
// monitor, title bar following the user's theme, one child content window kept filling the
// client area and focused, every message handed to an overridable handler. It ends the message
// loop when destroyed only when asked to.
class Win32Window : protected WindowProcedure {
public:
    static constexpr const char* kWindowClassName = "RUNNER_WIN32_WINDOW";

    Win32Window(WindowSystem& windows, Platform& platform, EngineApi& engine);
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // `origin` and `size` in logical pixels (96 DPI); true when the window exists and onCreated()
    // accepted it.
    bool openWindow(const std::string& title, Point origin, Size size);
    // Shows the window; true when it was visible before.
    bool reveal();
    void releaseWindow();
    void setQuitWhenClosed(bool quitWhenClosed) { quitWhenClosed_ = quitWhenClosed; }
    Rect clientArea();
    void attachContent(WindowHandle content);

    WindowHandle windowHandle() const { return windowHandle_; }
    WindowHandle contentWindow() const { return contentWindow_; }

    static int liveWindowCount();

protected:
    virtual MessageResult handleMessage(WindowHandle window, const WindowMessage& message);
    virtual bool onCreated() { return true; }
    virtual void onDestroying() {}

    void applyTitleBarTheme(WindowHandle window);

    WindowSystem& windows_;
    Platform& platform_;
    EngineApi& engine_;

private:
    MessageResult windowProcedure(WindowHandle window, const WindowMessage& message) final;

    bool quitWhenClosed_ = false;
    WindowHandle windowHandle_ = nullptr;
    WindowHandle contentWindow_ = nullptr;
};

} // namespace korvane::runner
