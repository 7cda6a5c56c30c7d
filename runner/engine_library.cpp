/*
 * Implements the runner's engine calls over the engine's C API. Controllers, engines and views
 * pass through as raw pointers and these methods keep no state, so the caller holds the controller
 * from createViewController() and gives it back once through releaseViewController(). Only the
 * project object is owned here, for the length of one call.
 */
#include "runner/engine_api.h"

#include <memory>

namespace korvane::runner {

namespace {
struct ProjectDeleter {
    void operator()(KvProject* p) const { kv_project_destroy(p); }
};
} // namespace

KvViewController* EngineLibrary::createViewController(int width, int height, const EngineProject& project) {
    // Destroyed on every way out, also when filling argv throws. On the normal path that happens
    // after the controller is made, so this relies on the controller not needing the project
    // object afterwards.
    std::unique_ptr<KvProject, ProjectDeleter> p(kv_project_create(project.root.c_str()));
    std::vector<const char*> argv;
    argv.reserve(project.arguments.size());
    // The pointers borrow from project.arguments, and the array itself is gone when this method
    // returns.
    for (const std::string& a : project.arguments)
        argv.push_back(a.c_str());
    kv_project_set_entrypoint_arguments(p.get(), int(argv.size()), argv.data());
    return kv_view_controller_create(width, height, p.get());
}

void EngineLibrary::releaseViewController(KvViewController* controller) {
    kv_view_controller_destroy(controller);
}

KvEngine* EngineLibrary::engineOf(KvViewController* controller) {
    return kv_view_controller_get_engine(controller);
}

KvView* EngineLibrary::viewOf(KvViewController* controller) {
    return kv_view_controller_get_view(controller);
}

WindowHandle EngineLibrary::nativeWindowOf(KvView* view) {
    return kv_view_get_native_window(view);
}

KvPluginRegistrar* EngineLibrary::registrarFor(KvEngine* engine, const char* pluginName) {
    return kv_engine_get_plugin_registrar(engine, pluginName);
}

void EngineLibrary::setNextFrameCallback(KvEngine* engine, KvNextFrameCallback callback, void* userData) {
    kv_engine_set_next_frame_callback(engine, callback, userData);
}

void EngineLibrary::forceRedraw(KvViewController* controller) {
    kv_view_controller_force_redraw(controller);
}

std::optional<MessageResult> EngineLibrary::offerTopLevelMessage(KvViewController* controller,
                                                                 WindowHandle window,
                                                                 const WindowMessage& message) {
    // The flag, not the value, says whether the engine took the message: a result of 0 is still an
    // answer, while nullopt lets the window go on handling it.
    intptr_t result = 0;
    if (kv_view_controller_handle_top_level_event(controller, window, message.nativeEvent, &result))
        return result;
    return std::nullopt;
}

void EngineLibrary::reloadSystemFonts(KvEngine* engine) {
    kv_engine_reload_system_fonts(engine);
}

unsigned EngineLibrary::monitorDpi(MonitorHandle monitor) {
    return kv_get_dpi_for_monitor(monitor);
}

void EngineLibrary::resyncOutputStreams() {
    kv_resync_output_streams();
}

} // namespace korvane::runner
