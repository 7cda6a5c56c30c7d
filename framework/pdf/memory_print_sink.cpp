/*
 * Records print jobs and shared files in memory, or throws once when a failure has been armed.
 */
#include "framework/pdf/memory_print_sink.h"

namespace korvane::pdf {

QCoro::Task<> MemoryPrintSink::print(LaidOutDocument document, QString jobName) {
    if (failure_) {
        // Disarms the failure before throwing, so the following call succeeds.
        const QString message = *std::exchange(failure_, std::nullopt);
        throw PdfError(message.toStdString());
    }
    // Rendered before the document is moved away; if this throws, no job is recorded.
    QByteArray pdf = document.toPdf();
    printed.push_back({std::move(jobName), std::move(document), std::move(pdf)});
    co_return;
}

QCoro::Task<> MemoryPrintSink::share(QByteArray bytes, QString fileName) {
    if (failure_) {
        const QString message = *std::exchange(failure_, std::nullopt);
        throw PdfError(message.toStdString());
    }
    shared.push_back({std::move(fileName), std::move(bytes)});
    co_return;
}

} // namespace korvane::pdf
