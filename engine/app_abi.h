/* What the compiled application logic (data/app.so) exports, and what the engine hands it. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KV_APP_ABI_VERSION 1u

typedef void* (*KvFindService)(void* context, const char* name, const char* type_tag);

typedef struct KvAppHost {
    uint32_t abi_version;
    /* QWidget* the application's root widget goes into; the view keeps its children filling it. */
    void* view;
    /* Entry-point arguments, UTF-8. */
    int argc;
    const char* const* argv;
    /* Published services, by plug-in name and interface tag; NULL when absent or of another type.
     * A service stays valid until korvane_app_stop returns. */
    void* services;
    KvFindService find_service;
} KvAppHost;

typedef uint32_t (*KvAppAbiVersionFunction)(void);
/* Builds the application inside host->view; returns its handle, NULL when it could not start. */
typedef void* (*KvAppStartFunction)(const KvAppHost* host);
typedef void (*KvAppStopFunction)(void* app);

#define KV_APP_ABI_VERSION_SYMBOL "korvane_app_abi_version"
#define KV_APP_START_SYMBOL "korvane_app_start"
#define KV_APP_STOP_SYMBOL "korvane_app_stop"

#ifdef __cplusplus
}
#endif
