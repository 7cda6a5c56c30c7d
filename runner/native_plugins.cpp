/*
 * Holds the fixed table that pairs each plug-in's name with its register function; EngineWindow
 * walks it from first to last, fetching a registrar by name and passing it to the function.
 */
#include "runner/native_plugins.h"

#include "plugins/api/plugin_names.h"
#include "plugins/connectivity/connectivity_plugin.h"
#include "plugins/file_selector/file_selector_plugin.h"
#include "plugins/printing/printing_plugin.h"
#include "plugins/secure_storage/secure_storage_plugin.h"
#include "plugins/sharing/sharing_plugin.h"
#include "plugins/sqlite/sqlite_plugin.h"
#include "plugins/url_launcher/url_launcher_plugin.h"

namespace korvane::runner {

std::span<const NativePlugin> nativePlugins() {
    // Static, because the returned span only points at the table; an ordinary local array would be
    // gone before the caller reads it.
    static constexpr NativePlugin table[] = {
        {plugins::kConnectivityPlugin, &korvane_connectivity_plugin_register},
        {plugins::kFileSelectorPlugin, &korvane_file_selector_plugin_register},
        {plugins::kSecureStoragePlugin, &korvane_secure_storage_plugin_register},
        {plugins::kPrintingPlugin, &korvane_printing_plugin_register},
        {plugins::kSharingPlugin, &korvane_sharing_plugin_register},
        {plugins::kSqlitePlugin, &korvane_sqlite_plugin_register},
        {plugins::kUrlLauncherPlugin, &korvane_url_launcher_plugin_register},
    };
    return table;
}

} // namespace korvane::runner
