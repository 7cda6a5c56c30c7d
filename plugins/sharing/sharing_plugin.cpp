/*
 * Creates a DialogSaveCopySink and hands it to the registrar under its SaveCopySink interface,
 * which is all that users see.
 */
#include "plugins/sharing/sharing_plugin.h"

#include "engine/services.h"
#include "plugins/sharing/dialog_save_copy_sink.h"

void korvane_sharing_plugin_register(KvPluginRegistrar* registrar) {
    korvane::engine::publishService<korvane::services::SaveCopySink>(
        registrar, std::make_unique<korvane::plugins::DialogSaveCopySink>());
}
