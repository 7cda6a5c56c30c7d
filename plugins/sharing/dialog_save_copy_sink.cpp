/*
 * Asks the user where to save a copy, then writes the bytes there in one all-or-nothing step. The
 * outcome separates a user who backed out from a write that failed.
 */
#include "plugins/sharing/dialog_save_copy_sink.h"

#include "framework/ui/translations.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace korvane::plugins {

bool DialogSaveCopySink::writeWhole(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short count and the -1 of an error both differ from the size, so either one abandons the
    // temporary file. The target is replaced only by commit(), whose own result is the last check.
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

services::SaveCopyOutcome DialogSaveCopySink::saveCopy(const QByteArray& content,
                                                       const QString& suggestedName) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A system without a documents folder gives an empty path; the dialog then starts in the home
    // folder.
    if (folder.isEmpty())
        folder = QDir::homePath();
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(folder);
    // Only the name part of the suggestion is used, so it cannot point the dialog elsewhere.
    dialog.selectFile(QFileInfo(suggestedName).fileName());
    ui::localiseFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return services::SaveCopyOutcome::Cancelled;
    return writeWhole(dialog.selectedFiles().constFirst(), content) ? services::SaveCopyOutcome::Saved
                                                                    : services::SaveCopyOutcome::Failed;
}

} // namespace korvane::plugins
