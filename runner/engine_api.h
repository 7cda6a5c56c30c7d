/*
 * Puts the engine's embedding calls behind an abstract class, so that runner code written against
 * EngineApi can work with another implementation than EngineLibrary. A view controller is the
 * starting point: the engine and the view are obtained from it, and the native window from the
 * view. The handles are raw pointers, which the types do not release by themselves.
 */
#pragma once

#include "engine/korvane_engine.h"
#include "runner/window_system.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::runner {

// What a view controller is created with, passed by constant reference.
struct EngineProject {
    std::string root;
    std::vector<std::string> arguments;
};

// The engine's embedding interface as the runner uses it.
class EngineApi {
public:
    // Virtual, so an implementation can be deleted through a pointer to this interface.
    virtual ~EngineApi() = default;

    virtual KvViewController* createViewController(int width, int height, const EngineProject& project) = 0;
    // The counterpart of createViewController, needed because destroying a raw pointer variable
    // frees nothing.
    virtual void releaseViewController(KvViewController* controller) = 0;
    virtual KvEngine* engineOf(KvViewController* controller) = 0;
    virtual KvView* viewOf(KvViewController* controller) = 0;
    virtual WindowHandle nativeWindowOf(KvView* view) = 0;
    // The registrar has the type that the plug-ins' register functions take, which links this
    // interface to them.
    virtual KvPluginRegistrar* registrarFor(KvEngine* engine, const char* pluginName) = 0;
    // userData is an untyped pointer, so whatever it points to must outlive any use the callback
    // makes of it.
    virtual void setNextFrameCallback(KvEngine* engine, KvNextFrameCallback callback, void* userData) = 0;
    virtual void forceRedraw(KvViewController* controller) = 0;
    // The engine's result when it handles the message, nothing when it declines.
    virtual std::optional<MessageResult>
    offerTopLevelMessage(KvViewController* controller, WindowHandle window, const WindowMessage& message) = 0;
    virtual void reloadSystemFonts(KvEngine* engine) = 0;
    virtual unsigned monitorDpi(MonitorHandle monitor) = 0;
    virtual void resyncOutputStreams() = 0;
};

// The real engine library.
class EngineLibrary final : public EngineApi {
public:
    KvViewController* createViewController(int width, int height, const EngineProject& project) override;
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
    unsigned monitorDpi(MonitorHandle monitor) override;
    void resyncOutputStreams() override;
};

} // namespace korvane::runner
