/*
 * Shows a modal Qt open-file dialog configured from the selection and hands back the chosen paths.
 * A dismissed dialog gives an empty list, so the caller needs no separate cancel signal.
 */
#include "plugins/file_selector/dialog_file_selector.h"

#include "framework/ui/translations.h"

#include <QApplication>
#include <QFileDialog>

namespace korvane::plugins {

QStringList DialogFileSelector::open(const services::FileSelection& selection) {
    QFileDialog dialog(QApplication::activeWindow(), selection.title, selection.startFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(selection.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // With no filters given, the dialog keeps its own default.
    if (!selection.nameFilters.isEmpty())
        dialog.setNameFilters(selection.nameFilters);
    ui::localiseFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace korvane::plugins
