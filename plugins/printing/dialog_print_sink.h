#pragma once

#include "plugins/api/print_sink.h"

class QPrinter;

namespace korvane::plugins {

// PrintSink over Qt's print preview dialog, from which the user prints.
class DialogPrintSink final : public services::PrintSink {
public:
    bool present(const services::PrintJob& job) override;

    // Prepares `printer` for the job (name, page layout) and paints every page on it. False when
    // the printer cannot be painted on.
    static bool printJob(QPrinter& printer, const services::PrintJob& job);
};

} // namespace korvane::plugins
