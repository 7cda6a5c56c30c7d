#pragma once

#include "runner/native_plugins.h"
#include "runner/win32_window.h"

#include <span>
#include <vector>

namespace korvane::runner {

// The main window: hosts the engine's view, registers the native plug-ins with the engine, and
// is shown once the engine has drawn its first frame. The engine sees every message first.
class EngineWindow : public Win32Window {
public:
    EngineWindow(WindowSystem& windows, Platform& platform, EngineApi& engine, const EngineProject& project,
                 std::span<const NativePlugin> plugins);
    ~EngineWindow() override;

    KvViewController* viewController() const { return viewController_; }

protected:
    MessageResult handleMessage(WindowHandle window, const WindowMessage& message) override;
    bool onCreated() override;
    void onDestroying() override;

private:
    void registerNativePlugins(KvEngine* engine);
    void releaseViewController();
    static void onNextFrame(void* window);

    EngineProject project_;
    KvViewController* viewController_ = nullptr;
    std::vector<NativePlugin> plugins_;
};

} // namespace korvane::runner
