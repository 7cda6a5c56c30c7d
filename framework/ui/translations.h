#pragma once

class QCoreApplication;
class QTranslator;

namespace korvane::ui {

// Installs the French texts of Qt's own dialogs and controls ("Annuler", "Oui"...). Returns the
// installed translator (owned by the application), or nullptr when the catalogue is missing.
QTranslator* installFrenchTranslations(QCoreApplication& app);

} // namespace korvane::ui
