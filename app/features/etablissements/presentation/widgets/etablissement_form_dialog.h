#pragma once

#include <QDialog>

#include <vector>

class QPushButton;

namespace korvane {

namespace state {
class ProviderScope;
}
namespace ui {
class TextField;
}

// "Nouvel établissement": six fields checked on "Créer", which starts the creation without
// waiting for it and closes; the page tells the outcome. "Créer" is off while an
// establishment action runs.
class EtablissementFormDialog : public QDialog {
    Q_OBJECT
public:
    explicit EtablissementFormDialog(state::ProviderScope& scope, QWidget* parent = nullptr);

    // The field under `libelle` ("Nom *", "Région *"...), or nullptr.
    ui::TextField* champ(const QString& libelle) const;
    QPushButton* boutonCreer() const { return creer_; }
    QPushButton* boutonAnnuler() const { return annuler_; }

private:
    void soumettre();

    state::ProviderScope& scope_;
    std::vector<std::pair<QString, ui::TextField*>> champs_;
    QPushButton* creer_;
    QPushButton* annuler_;
};

} // namespace korvane
