// A stand-in for the application logic: records what the engine hands it.
#include "engine/app_abi.h"
#include "engine/services.h"
#include "plugins/api/connectivity_source.h"
#include "plugins/api/file_selector.h"
#include "plugins/api/plugin_names.h"
#include "plugins/api/print_sink.h"
#include "plugins/api/save_copy_sink.h"
#include "plugins/api/secure_storage.h"
#include "plugins/api/sqlite_library.h"
#include "plugins/api/url_launcher.h"

#include <QLabel>

#include <string>
#include <vector>

#define RECORDING_APP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Nothing here clears the list, so a second start appends after the entries of the first.
std::vector<std::string> events;
// Borrowed from the caller between start and stop; the host has to stay alive that long.
const KvAppHost* startedHost = nullptr;

// Records "found <name>" or "missing <name>"; the template argument decides which interface is
// asked for under that name.
template <class Service> void lookUp(const KvAppHost& host, const char* name) {
    const bool found = korvane::engine::findService<Service>(host, name) != nullptr;
    events.push_back(std::string(found ? "found " : "missing ") + name);
}

} // namespace

// Gives the live list, not a copy, so a caller sees events added later. The list stays owned here
// and must not be deleted.
RECORDING_APP_EXPORT std::vector<std::string>* recording_app_events() {
    return &events;
}

// What the engine that started this stand-in finds under `name` and `typeTag`; valid until stop.
RECORDING_APP_EXPORT void* recording_app_find_service(const char* name, const char* typeTag) {
    if (!startedHost || !startedHost->find_service)
        return nullptr;
    // The host's own `services` pointer goes back in as the context of its C callback.
    return startedHost->find_service(startedHost->services, name, typeTag);
}

RECORDING_APP_EXPORT uint32_t korvane_app_abi_version(void) {
    return KV_APP_ABI_VERSION;
}

RECORDING_APP_EXPORT void* korvane_app_start(const KvAppHost* host) {
    using namespace korvane;
    events.push_back("start");
    startedHost = host;
    for (int i = 0; i < host->argc; ++i)
        events.push_back(std::string("arg ") + host->argv[i]);
    lookUp<ConnectivitySource>(*host, plugins::kConnectivityPlugin);
    lookUp<services::FileSelector>(*host, plugins::kFileSelectorPlugin);
    lookUp<SecureStorage>(*host, plugins::kSecureStoragePlugin);
    lookUp<pdf::PrintSink>(*host, plugins::kPrintingPlugin);
    lookUp<services::SaveCopySink>(*host, plugins::kSharingPlugin);
    lookUp<services::SqliteLibrary>(*host, plugins::kSqlitePlugin);
    lookUp<services::UrlLauncher>(*host, plugins::kUrlLauncherPlugin);
    // The secure storage asked for as another interface.
    const bool wrong =
        engine::findService<services::UrlLauncher>(*host, plugins::kSecureStoragePlugin) != nullptr;
    // The name exists but belongs to another interface, so a non-null answer would mean the lookup
    // matched on the name alone.
    events.push_back(wrong ? "wrong interface found" : "wrong interface refused");
    // The label becomes a child of the host's view, and its address serves as the opaque app
    // handle.
    return new QLabel(QStringLiteral("recording"), static_cast<QWidget*>(host->view));
}

// Must run while the view still lives, since deleting a parent widget deletes the label too. The
// cast has to name the same type that start returned, because the pointer travels as void*.
RECORDING_APP_EXPORT void korvane_app_stop(void* app) {
    events.push_back("stop");
    startedHost = nullptr;
    delete static_cast<QLabel*>(app);
}
