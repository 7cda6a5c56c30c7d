/* The engine's embedding interface: the C functions a host program uses to run the application
 * logic (data/app.so) inside one of its windows and to hand native plug-ins their registrars.
 * Everything here is called on the GUI thread. */
#pragma once

#include <stdbool.h>
#include <stdint.h>

#if defined(KORVANE_ENGINE_BUILDING)
#define KV_ENGINE_EXPORT __attribute__((visibility("default")))
#else
#define KV_ENGINE_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KvProject KvProject;
typedef struct KvViewController KvViewController;
typedef struct KvEngine KvEngine;
typedef struct KvView KvView;
typedef struct KvPluginRegistrar KvPluginRegistrar;

typedef void (*KvNextFrameCallback)(void* user_data);
typedef void (*KvServiceRelease)(void* service);

/* Project: a root folder holding the compiled application logic "app.so", and the entry-point
 * arguments. A relative root is taken from the executable's folder, never from the working one. */
KV_ENGINE_EXPORT KvProject* kv_project_create(const char* root_folder);
KV_ENGINE_EXPORT void kv_project_set_entrypoint_arguments(KvProject* project, int argc,
                                                          const char* const* argv);
KV_ENGINE_EXPORT void kv_project_destroy(KvProject* project);

/* View controller of width x height physical pixels. On failure writes
 * "Failed to create view controller." on standard error and returns NULL. */
KV_ENGINE_EXPORT KvViewController* kv_view_controller_create(int width, int height, const KvProject* project);
/* Stops the engine: the application logic is stopped, then the published services released. */
KV_ENGINE_EXPORT void kv_view_controller_destroy(KvViewController* controller);
KV_ENGINE_EXPORT KvEngine* kv_view_controller_get_engine(KvViewController* controller);
KV_ENGINE_EXPORT KvView* kv_view_controller_get_view(KvViewController* controller);
/* Asks for a frame even when nothing changed. */
KV_ENGINE_EXPORT void kv_view_controller_force_redraw(KvViewController* controller);
/* First refusal of an event of the top-level window (event: a QEvent*). True when the engine handled
 * it, with its result in *result. */
KV_ENGINE_EXPORT bool kv_view_controller_handle_top_level_event(KvViewController* controller, void* window,
                                                                void* event, intptr_t* result);

/* The view's native window: a QWidget* the host makes a child of its window. */
KV_ENGINE_EXPORT void* kv_view_get_native_window(KvView* view);

/* The registrar of one plug-in, looked up by the plug-in's name; the same one for the same name. */
KV_ENGINE_EXPORT KvPluginRegistrar* kv_engine_get_plugin_registrar(KvEngine* engine, const char* plugin_name);
/* Called once, on the GUI thread, after the next frame is drawn. */
KV_ENGINE_EXPORT void kv_engine_set_next_frame_callback(KvEngine* engine, KvNextFrameCallback callback,
                                                        void* user_data);
KV_ENGINE_EXPORT void kv_engine_reload_system_fonts(KvEngine* engine);

KV_ENGINE_EXPORT const char* kv_plugin_registrar_get_plugin_name(KvPluginRegistrar* registrar);
/* Publishes the plug-in's one service under the plug-in's name. type_tag names the interface the
 * service implements; release is called when the engine stops. A second service for the same
 * plug-in is refused (and released at once). */
KV_ENGINE_EXPORT bool kv_plugin_registrar_publish_service(KvPluginRegistrar* registrar, const char* type_tag,
                                                          void* service, KvServiceRelease release);

/* DPI of a monitor (a QScreen*, or NULL for the primary one); 96 when unscaled. */
KV_ENGINE_EXPORT unsigned kv_get_dpi_for_monitor(void* monitor);
/* Brings the engine's output streams back in line with the process's standard streams. */
KV_ENGINE_EXPORT void kv_resync_output_streams(void);

#ifdef __cplusplus
}
#endif
