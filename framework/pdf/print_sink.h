#pragma once

#include "framework/pdf/laid_out_document.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace korvane::pdf {

// Where finished documents leave the application: the system's print dialog (with its
// preview, printing and saving) and the sharing of a file. Tests keep what arrives.
class PrintSink {
public:
    virtual ~PrintSink() = default;

    // Shows the document in the print dialog under `jobName`, in the document's own page
    // formats; completes when the dialog is closed. Failures are thrown to the caller.
    virtual QCoro::Task<> print(LaidOutDocument document, QString jobName) = 0;

    // Hands finished file bytes over under `fileName`; completes when that is done.
    virtual QCoro::Task<> share(QByteArray bytes, QString fileName) = 0;
};

// The process sink: the one installed, else the default sink. Without either, printing and
// sharing fail with a French message.
PrintSink& printSink();

// The sink printSink() falls back on; the application's entry point sets the system's dialogs
// (DialogPrintSink, which lives with the widgets). Set it once, before anything prints.
void setDefaultPrintSink(std::shared_ptr<PrintSink> sink);

// Installs `sink` as the process sink for the lifetime of this object (tests, embedders),
// restoring the previous one afterwards.
class ScopedPrintSink {
public:
    explicit ScopedPrintSink(std::shared_ptr<PrintSink> sink);
    ~ScopedPrintSink();
    ScopedPrintSink(const ScopedPrintSink&) = delete;
    ScopedPrintSink& operator=(const ScopedPrintSink&) = delete;

private:
    std::shared_ptr<PrintSink> previous_;
};

} // namespace korvane::pdf
