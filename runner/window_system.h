#pragma once

#include "runner/geometry.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane::runner {

using WindowHandle = void*;
using MonitorHandle = void*;
using MessageResult = std::intptr_t;

enum class MessageKind {
    Destroy,             // the window is being destroyed
    DpiChanged,          // moved to a monitor of another DPI; suggestedRect is where to go
    Size,                // the client area changed size
    Activate,            // the window was activated
    ColorizationChanged, // the system's window colours changed
    FontChange,          // the system's fonts changed
    Close,               // the user or the system asks the window to close
    Other,
};

struct WindowMessage {
    MessageKind kind = MessageKind::Other;
    Rect suggestedRect;
    // The platform's own event (a QEvent* in the Qt window system), for the engine's first refusal.
    void* nativeEvent = nullptr;
};

// Receives every message of the windows created with it.
class WindowProcedure {
public:
    virtual MessageResult windowProcedure(WindowHandle window, const WindowMessage& message) = 0;

protected:
    ~WindowProcedure() = default;
};

// The platform's top-level windows and the thread's message loop. Rectangles are physical pixels.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    virtual bool registerWindowClass(std::string_view className) = 0;
    virtual void unregisterWindowClass(std::string_view className) = 0;

    virtual MonitorHandle monitorNearest(Point point) = 0;
    // A hidden top-level window of a registered class at `outer` (frame included); null on failure.
    virtual WindowHandle createWindow(std::string_view className, const std::string& title, const Rect& outer,
                                      WindowProcedure* procedure) = 0;
    // Sends Destroy to the window's procedure, then destroys it.
    virtual void destroyWindow(WindowHandle window) = 0;
    // Shows the window in its normal state; true when it was visible before.
    virtual bool showWindow(WindowHandle window) = 0;
    virtual Rect clientRect(WindowHandle window) = 0;
    virtual void setWindowRect(WindowHandle window, const Rect& outer) = 0;
    virtual void setParent(WindowHandle child, WindowHandle parent) = 0;
    virtual void moveWindow(WindowHandle window, const Rect& rect, bool repaint) = 0;
    virtual void setFocus(WindowHandle window) = 0;
    // The platform's own handling of a message the window did not handle (for Close: destroy).
    virtual MessageResult defaultProcessing(WindowHandle window, const WindowMessage& message) = 0;
    // Asks a window to close, as the user's close button does.
    virtual void requestClose(WindowHandle window) = 0;

    // Runs until postQuit() is seen; a quit posted before the loop starts ends it at once.
    virtual int runMessageLoop() = 0;
    virtual void postQuit(int exitCode) = 0;
};

} // namespace korvane::runner
