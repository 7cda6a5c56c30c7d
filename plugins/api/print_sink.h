// Where finished documents leave the application (the print dialog with its preview, and the
// saving of a copy), as the printing plug-in publishes it: an object of the PDF layer's PrintSink.
#pragma once

#include "engine/services.h"
#include "framework/pdf/print_sink.h"

namespace korvane::engine {

template <> inline constexpr const char* serviceType<pdf::PrintSink> = "korvane.pdf.PrintSink/1";

} // namespace korvane::engine
