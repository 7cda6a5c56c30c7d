#pragma once

class QCoreApplication;
class QFileDialog;
class QTranslator;

namespace korvane::ui {

// Installs the French texts of Qt's own dialogs and controls ("Annuler", "Oui"...), and those the
// installed catalogue lacks (the file kinds of the file dialog: "Dossier"...). Returns the
// catalogue's translator (owned by the application), or nullptr when the catalogue is missing.
QTranslator* installFrenchTranslations(QCoreApplication& app);

// Shows the dates of Qt's own file dialog in the application's locale (QLocale()), not in the
// system's, which a machine set to English or C gives ("14 Dec 2026").
void localiseFileDialog(QFileDialog& dialog);

} // namespace korvane::ui
