// The exported C functions, over the engine's C++ classes.
#include "engine/korvane_engine.h"

#include "engine/engine.h"
#include "engine/engine_view.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <cstdio>
#include <iostream>

using korvane::engine::Engine;
using korvane::engine::EngineView;
using korvane::engine::PluginRegistrar;

// Gives the opaque C type a body; callers only hold the pointer.
struct KvProject {
    korvane::engine::Project project;
};

// Sole owner of the engine: the engine and view handles given out below are borrowed and end with
// the controller.
struct KvViewController {
    std::unique_ptr<Engine> engine;
};

namespace {
// A KvEngine pointer is an Engine pointer under another type, with no object of its own.
Engine* engineOf(KvEngine* engine) {
    return reinterpret_cast<Engine*>(engine);
}
PluginRegistrar* registrarOf(KvPluginRegistrar* registrar) {
    return reinterpret_cast<PluginRegistrar*>(registrar);
}
} // namespace

extern "C" {

KvProject* kv_project_create(const char* root_folder) {
    auto* project = new KvProject;
    // A null folder is stored as an empty string, since std::string can't be built from null.
    project->project.root = root_folder ? root_folder : "";
    return project;
}

void kv_project_set_entrypoint_arguments(KvProject* project, int argc, const char* const* argv) {
    if (!project)
        return;
    // Clearing first makes a second call replace the arguments instead of adding to them.
    project->project.arguments.clear();
    // A null argv gives no arguments; a null entry becomes an empty one, so later positions don't
    // shift. The strings are copied.
    for (int i = 0; i < argc && argv; ++i)
        project->project.arguments.emplace_back(argv[i] ? argv[i] : "");
}

void kv_project_destroy(KvProject* project) {
    delete project;
}

KvViewController* kv_view_controller_create(int width, int height, const KvProject* project) {
    if (!project) {
        std::fputs("Failed to create view controller.\n", stderr);
        return nullptr;
    }
    // The engine copies the arguments and uses the root only during creation, so the project may
    // be destroyed afterwards.
    auto engine = Engine::create(width, height, project->project);
    if (!engine)
        return nullptr;
    return new KvViewController{std::move(engine)};
}

void kv_view_controller_destroy(KvViewController* controller) {
    delete controller;
}

KvEngine* kv_view_controller_get_engine(KvViewController* controller) {
    return controller ? reinterpret_cast<KvEngine*>(controller->engine.get()) : nullptr;
}

// Null also when the view has already been destroyed, as the engine only tracks it.
KvView* kv_view_controller_get_view(KvViewController* controller) {
    if (!controller || !controller->engine->view())
        return nullptr;
    return reinterpret_cast<KvView*>(controller->engine->view());
}

void kv_view_controller_force_redraw(KvViewController* controller) {
    if (controller)
        controller->engine->scheduleFrame();
}

bool kv_view_controller_handle_top_level_event(KvViewController*, void*, void*, intptr_t*) {
    // The engine keeps no top-level event handler of its own: every event goes on to the window.
    return false;
}

void* kv_view_get_native_window(KvView* view) {
    // Cast to QWidget* before it becomes void*, because a caller casting back to QWidget* needs
    // that base's address.
    return static_cast<QWidget*>(reinterpret_cast<EngineView*>(view));
}

KvPluginRegistrar* kv_engine_get_plugin_registrar(KvEngine* engine, const char* plugin_name) {
    if (!engine)
        return nullptr;
    return reinterpret_cast<KvPluginRegistrar*>(engineOf(engine)->registrar(plugin_name));
}

// Serves one frame only: the engine clears the callback when it calls it.
void kv_engine_set_next_frame_callback(KvEngine* engine, KvNextFrameCallback callback, void* user_data) {
    if (engine)
        engineOf(engine)->setNextFrameCallback(callback, user_data);
}

void kv_engine_reload_system_fonts(KvEngine* engine) {
    if (engine)
        engineOf(engine)->reloadSystemFonts();
}

const char* kv_plugin_registrar_get_plugin_name(KvPluginRegistrar* registrar) {
    return registrar ? registrarOf(registrar)->pluginName.c_str() : nullptr;
}

bool kv_plugin_registrar_publish_service(KvPluginRegistrar* registrar, const char* type_tag, void* service,
                                         KvServiceRelease release) {
    // The service is released even when it is refused here, so the caller must not free it again
    // after a false.
    if (!registrar || !type_tag) {
        if (service && release)
            release(service);
        return false;
    }
    PluginRegistrar* r = registrarOf(registrar);
    return r->engine->services().publish(r->pluginName, type_tag, service, release);
}

unsigned kv_get_dpi_for_monitor(void* monitor) {
    // The monitor handle is read as a QScreen*; null means the primary screen.
    const QScreen* screen = monitor ? static_cast<QScreen*>(monitor) : QGuiApplication::primaryScreen();
    if (!screen)
        return 96;
    // A pixel ratio of 1.5 gives 144, and 1.0 gives 96.
    return unsigned(std::lround(96.0 * screen->devicePixelRatio()));
}

void kv_resync_output_streams(void) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::ios::sync_with_stdio(true);
    // Clears error flags left by earlier failed writes, which would otherwise make the streams
    // drop all output.
    std::cout.clear();
    std::cerr.clear();
    std::clog.clear();
}

} // extern "C"
