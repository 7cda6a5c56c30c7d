#pragma once

#include "framework/pdf/laid_out_document.h"
#include "framework/pdf/print_sink.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace korvane {

// The documents' one way to the print dialog. Holds no state: make one where needed.
class PdfService {
public:
    // `sink` defaults to the process print sink.
    explicit PdfService(pdf::PrintSink* sink = nullptr)
        : sink_(sink) {}

    // Shows the document, as it was laid out, in the print dialog under `nomTache`;
    // completes when the dialog is closed. Dialog and writing failures reach the caller.
    QCoro::Task<> previsualiser(pdf::LaidOutDocument document, QString nomTache);

private:
    pdf::PrintSink* sink_;
};

} // namespace korvane
