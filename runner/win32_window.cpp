/*
 * Implements the window's life on top of WindowSystem. openWindow() registers the class once,
 * scales the rectangle to the monitor, creates the window and lets onCreated() accept it.
 * Destruction can start in releaseWindow() or in the window system; both meet in the Destroy
 * message, and clearing windowHandle_ early keeps them from repeating each other. The class
 * registration is shared by all Win32Window objects and ends with the last one.
 */
#include "runner/win32_window.h"

namespace korvane::runner {

namespace {

// Counts constructed Win32Window objects, whether or not they have a window open. It has no
// locking.
int liveWindows = 0;

// Remembers whether the window class is registered; made on first use.
struct WindowClassRegistry {
    bool registered = false;

    static WindowClassRegistry& instance() {
        static WindowClassRegistry registry;
        return registry;
    }
};

// Drops the fraction: 10 at scale 1.25 is 12.5 and becomes 12.
int scaled(int logical, double scale) {
    return static_cast<int>(logical * scale);
}

} // namespace

Win32Window::Win32Window(WindowSystem& windows, Platform& platform, EngineApi& engine)
    : windows_(windows)
    , platform_(platform)
    , engine_(engine) {
    ++liveWindows;
}

Win32Window::~Win32Window() {
    // Lowered before releaseWindow(), which unregisters the class only at 0: of two objects, the
    // first to go leaves 1 and the class stays registered.
    --liveWindows;
    releaseWindow();
}

int Win32Window::liveWindowCount() {
    return liveWindows;
}

bool Win32Window::openWindow(const std::string& title, Point origin, Size size) {
    releaseWindow();

    WindowClassRegistry& registry = WindowClassRegistry::instance();
    if (!registry.registered) {
        // A failed registration shows as a failed creation below.
        windows_.registerWindowClass(kWindowClassName);
        registry.registered = true;
    }

    const MonitorHandle monitor = windows_.monitorNearest(origin);
    // 96 DPI is scale 1. At 144 DPI the scale is 1.5, so origin (10, 10) and size 1280 x 720
    // become (15, 15) and 1920 x 1080.
    const double scale = engine_.monitorDpi(monitor) / 96.0;
    const Rect rect = Rect::fromOriginAndSize({scaled(origin.x, scale), scaled(origin.y, scale)},
                                              {scaled(size.width, scale), scaled(size.height, scale)});

    WindowHandle window = windows_.createWindow(kWindowClassName, title, rect, this);
    if (!window)
        return false;
    windowHandle_ = window;

    applyTitleBarTheme(window);
    // If onCreated() refuses, the window still exists and stays held until releaseWindow() or the
    // destructor.
    return onCreated();
}

bool Win32Window::reveal() {
    return windowHandle_ && windows_.showWindow(windowHandle_);
}

void Win32Window::releaseWindow() {
    // Called before the window goes, so a derived class can let go of what it placed inside. It
    // may run twice in one release, through the nested Destroy message, and must tolerate that.
    onDestroying();
    if (windowHandle_) {
        WindowHandle window = windowHandle_;
        // Cleared before destroyWindow(), whose Destroy message calls releaseWindow() again; the
        // nested call then finds no window to destroy.
        windowHandle_ = nullptr;
        windows_.destroyWindow(window);
    }
    if (liveWindows == 0) {
        windows_.unregisterWindowClass(kWindowClassName);
        WindowClassRegistry::instance().registered = false;
    }
}

Rect Win32Window::clientArea() {
    return windowHandle_ ? windows_.clientRect(windowHandle_) : Rect{};
}

void Win32Window::attachContent(WindowHandle content) {
    contentWindow_ = content;
    windows_.setParent(content, windowHandle_);
    windows_.moveWindow(content, clientArea(), true);
    windows_.setFocus(content);
}

MessageResult Win32Window::windowProcedure(WindowHandle window, const WindowMessage& message) {
    return handleMessage(window, message);
}

MessageResult Win32Window::handleMessage(WindowHandle window, const WindowMessage& message) {
    switch (message.kind) {
    case MessageKind::Destroy:
        // Still set when the window system began the destruction, as after an accepted Close;
        // without this, releaseWindow() would ask for it a second time.
        windowHandle_ = nullptr;
        releaseWindow();
        if (quitWhenClosed_)
            windows_.postQuit(0);
        return 0;
    case MessageKind::DpiChanged:
        windows_.setWindowRect(window, message.suggestedRect);
        return 0;
    case MessageKind::Size:
        if (contentWindow_)
            windows_.moveWindow(contentWindow_, clientArea(), true);
        return 0;
    case MessageKind::Activate:
        if (contentWindow_)
            windows_.setFocus(contentWindow_);
        return 0;
    case MessageKind::ColorizationChanged:
        applyTitleBarTheme(window);
        return 0;
    default:
        return windows_.defaultProcessing(window, message);
    }
}

void Win32Window::applyTitleBarTheme(WindowHandle window) {
    const std::optional<std::uint32_t> light = platform_.readAppsUseLightTheme();
    if (!light)
        return;
    // A value of 0 asks for a dark title bar and any other value for a light one; when there is no
    // value, the title bar is left alone.
    platform_.setDarkTitleBar(window, *light == 0);
}

} // namespace korvane::runner
