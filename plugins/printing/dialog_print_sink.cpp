/*
 * Shows a print job in a preview dialog and paints its pages through the job's own callback. The
 * dialog asks for pages through a signal, and each request runs the whole job again on the printer
 * it supplies.
 */
#include "plugins/printing/dialog_print_sink.h"

#include <QApplication>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace korvane::plugins {

bool DialogPrintSink::printJob(QPrinter& printer, const services::PrintJob& job) {
    if (job.pageCount <= 0 || !job.paintPage)
        return false;
    printer.setDocName(job.name);
    if (job.pageLayout.isValid())
        printer.setPageLayout(job.pageLayout);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int index = 0; index < job.pageCount; ++index) {
        // Beginning the painter already opens the first page, so a job of 3 pages asks for 2 new
        // ones.
        if (index > 0 && !printer.newPage())
            return false;
        // Save and restore keep one page's pen, transform or clipping from carrying over to the
        // next.
        painter.save();
        job.paintPage(painter, index);
        painter.restore();
    }
    return painter.end();
}

bool DialogPrintSink::present(const services::PrintJob& job) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(job.name);
    if (job.pageLayout.isValid())
        printer.setPageLayout(job.pageLayout);
    QPrintPreviewDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(job.name);
    // Capturing the job by reference holds because exec() blocks until the dialog closes, within
    // this call.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&job](QPrinter* target) { printJob(*target, job); });
    return dialog.exec() == QDialog::Accepted;
}

} // namespace korvane::plugins
