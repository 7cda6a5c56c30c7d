#include "plugins/printing/printing_plugin.h"

#include "engine/services.h"
#include "plugins/printing/dialog_print_sink.h"

void korvane_printing_plugin_register(KvPluginRegistrar* registrar) {
    korvane::engine::publishService<korvane::services::PrintSink>(
        registrar, std::make_unique<korvane::plugins::DialogPrintSink>());
}
