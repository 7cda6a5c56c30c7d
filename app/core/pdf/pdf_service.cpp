#include "core/pdf/pdf_service.h"

namespace korvane {

QCoro::Task<> PdfService::previsualiser(pdf::LaidOutDocument document, QString nomTache) {
    // The service may be a temporary: `this` is not used past the first suspension.
    pdf::PrintSink& sink = sink_ ? *sink_ : pdf::printSink();
    co_await sink.print(std::move(document), std::move(nomTache));
}

} // namespace korvane
