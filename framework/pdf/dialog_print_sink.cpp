/*
 * Shows a laid-out document in Qt's print preview, and saves finished bytes through a save dialog.
 * Both coroutines open an application-modal dialog, suspend until its finished signal arrives,
 * then delete it themselves. Errors reach the caller after the dialog has closed: a painting
 * failure is carried out of the preview's signal handler, and a failed save is thrown as PdfError.
 */
#include "framework/pdf/dialog_print_sink.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QStandardPaths>

#include <qcoro/qcorosignal.h>

#include <exception>
#include <memory>

namespace korvane::pdf {

QCoro::Task<> DialogPrintSink::print(LaidOutDocument document, QString jobName) {
    // The printer outlives the dialog that points at it.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    printer->setFullPage(true);
    // The first page's format sets up the printer. It has to be read here, before the document is
    // moved into the paint handler.
    if (!document.pages.empty())
        printer->setPageLayout(document.pages.front().format.pageLayout());

    QPointer<QPrintPreviewDialog> dialog = new QPrintPreviewDialog(printer.get());
    dialog->setWindowTitle(jobName);
    dialog->setWindowModality(Qt::ApplicationModal);
    // An exception must not unwind through Qt's signal delivery, so the handler stores it here and
    // print() rethrows it once the dialog is gone.
    auto failure = std::make_shared<std::exception_ptr>();
    // Every request (preview, print, any page setup) paints the pages as they were laid out.
    QObject::connect(dialog.data(), &QPrintPreviewDialog::paintRequested, dialog.data(),
                     [document = std::move(document), failure](QPrinter* target) {
                         try {
                             document.paint(*target);
                         } catch (...) {
                             *failure = std::current_exception();
                         }
                     });
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    delete dialog.data();
    if (*failure)
        std::rethrow_exception(*failure);
}

QCoro::Task<> DialogPrintSink::share(QByteArray bytes, QString fileName) {
    // Only a bare name is suggested: the name comes from document data.
    QString safeName = fileName;
    // Separators become dashes, so "a/b\c.pdf" is suggested as "a-b-c.pdf" and adds no folders to
    // the path.
    safeName.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString suggested = QDir(folder).filePath(safeName);

    QPointer<QFileDialog> dialog =
        new QFileDialog(nullptr, QStringLiteral("Enregistrer le document"), suggested);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (safeName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        dialog->setNameFilter(QStringLiteral("Documents PDF (*.pdf)"));
    dialog->selectFile(suggested);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    // The choice is read before the dialog is deleted. Cancelling gives an empty path, which ends
    // the call without an error.
    const QString path = result == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
    delete dialog.data();
    if (path.isEmpty())
        co_return;

    // QSaveFile writes to a temporary file and replaces the target on commit, so a short write
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw PdfError(QStringLiteral("Impossible d'enregistrer le fichier %1 : %2")
                           .arg(QFileInfo(path).fileName(), file.errorString())
                           .toStdString());
}

} // namespace korvane::pdf
