#include "framework/pdf/print_sink.h"

#include "framework/pdf/dialog_print_sink.h"

namespace korvane::pdf {

namespace {
std::shared_ptr<PrintSink>& installed() {
    static std::shared_ptr<PrintSink> sink;
    return sink;
}
} // namespace

PrintSink& printSink() {
    auto& sink = installed();
    if (!sink)
        sink = std::make_shared<DialogPrintSink>();
    return *sink;
}

ScopedPrintSink::ScopedPrintSink(std::shared_ptr<PrintSink> sink)
    : previous_(std::move(installed())) {
    installed() = std::move(sink);
}

ScopedPrintSink::~ScopedPrintSink() {
    installed() = std::move(previous_);
}

} // namespace korvane::pdf
