/*
 * Creates a DesktopUrlLauncher and passes its ownership to the registrar, published as the
 * UrlLauncher service.
 */
#include "plugins/url_launcher/url_launcher_plugin.h"

#include "engine/services.h"
#include "plugins/url_launcher/desktop_url_launcher.h"

void korvane_url_launcher_plugin_register(KvPluginRegistrar* registrar) {
    korvane::engine::publishService<korvane::services::UrlLauncher>(
        registrar, std::make_unique<korvane::plugins::DesktopUrlLauncher>());
}
