/*
 * Creates the PDF layer's DialogPrintSink and publishes it through the registrar as a
 * korvane::pdf::PrintSink.
 */
#include "plugins/printing/printing_plugin.h"

#include "framework/pdf/dialog_print_sink.h"
#include "plugins/api/print_sink.h"

void korvane_printing_plugin_register(KvPluginRegistrar* registrar) {
    korvane::engine::publishService<korvane::pdf::PrintSink>(
        registrar, std::make_unique<korvane::pdf::DialogPrintSink>());
}
