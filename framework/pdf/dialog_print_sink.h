#pragma once

#include "framework/pdf/print_sink.h"

namespace korvane::pdf {

// The production sink: Qt's print preview dialog (preview, printing, saving as PDF through
// the print dialog) and a save-file dialog for sharing.
class DialogPrintSink final : public PrintSink {
public:
    QCoro::Task<> print(LaidOutDocument document, QString jobName) override;
    QCoro::Task<> share(QByteArray bytes, QString fileName) override;
};

} // namespace korvane::pdf
