/*
 * Hands the registrar a newly created DialogFileSelector, published by its interface type so users
 * need not know the dialog class.
 */
#include "plugins/file_selector/file_selector_plugin.h"

#include "engine/services.h"
#include "plugins/file_selector/dialog_file_selector.h"

void korvane_file_selector_plugin_register(KvPluginRegistrar* registrar) {
    korvane::engine::publishService<korvane::services::FileSelector>(
        registrar, std::make_unique<korvane::plugins::DialogFileSelector>());
}
