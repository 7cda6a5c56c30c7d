/*
 * Ties the engine's life to a top-level window. onCreated() builds the controller at the client
 * size, registers the plug-ins, embeds the view and asks for a frame, whose callback reveals the
 * window. Messages go to the engine first and reach Win32Window only if it declines them.
 * viewController_ is null before creation and after release.
 */
#include "runner/engine_window.h"

#include <utility>

namespace korvane::runner {

EngineWindow::EngineWindow(WindowSystem& windows, Platform& platform, EngineApi& engine,
                           const EngineProject& project, std::span<const NativePlugin> plugins)
    : Win32Window(windows, platform, engine)
    , project_(project)
    , plugins_(plugins.begin(), plugins.end()) {}

// The base destructor no longer reaches this class's onDestroying(), so the controller is released
// here, ahead of any window still open.
EngineWindow::~EngineWindow() {
    releaseViewController();
}

void EngineWindow::releaseViewController() {
    // Cleared before the engine call, so a message arriving during the release finds no controller
    // and a second call does nothing.
    if (KvViewController* controller = std::exchange(viewController_, nullptr))
        engine_.releaseViewController(controller);
}

bool EngineWindow::onCreated() {
    if (!Win32Window::onCreated())
        return false;

    const Rect frame = clientArea();
    releaseViewController();
    viewController_ = engine_.createViewController(frame.width(), frame.height(), project_);
    if (!viewController_)
        return false;
    KvEngine* engine = engine_.engineOf(viewController_);
    KvView* view = engine_.viewOf(viewController_);
    // The controller stays held on this failure; releaseWindow() or the destructor frees it.
    if (!engine || !view)
        return false;

    registerNativePlugins(engine);
    attachContent(engine_.nativeWindowOf(view));
    engine_.setNextFrameCallback(engine, &EngineWindow::onNextFrame, this);
    // The window is shown by the first frame, so one is asked for even if nothing else would.
    engine_.forceRedraw(viewController_);
    return true;
}

void EngineWindow::onNextFrame(void* window) {
    static_cast<EngineWindow*>(window)->reveal();
}

void EngineWindow::onDestroying() {
    releaseViewController();
}

MessageResult EngineWindow::handleMessage(WindowHandle window, const WindowMessage& message) {
    if (viewController_) {
        if (std::optional<MessageResult> result =
                engine_.offerTopLevelMessage(viewController_, window, message))
            return *result;
    }
    // Tested again because the window may have been closed while the engine handled the message.
    if (message.kind == MessageKind::FontChange && viewController_)
        engine_.reloadSystemFonts(engine_.engineOf(viewController_));
    return Win32Window::handleMessage(window, message);
}

void EngineWindow::registerNativePlugins(KvEngine* engine) {
    for (const NativePlugin& plugin : plugins_)
        plugin.registerWithRegistrar(engine_.registrarFor(engine, plugin.name));
}

} // namespace korvane::runner
