#pragma once

#include "core/widgets/kept_input.h"
#include "features/bulletins/domain/entities/matiere.h"

#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace korvane {

class CreerOuModifierMatiereUseCase;
namespace state {
class ProviderScope;
}
namespace ui {
class BusyButton;
class TextField;
} // namespace ui

// Creates or edits a subject. Accepted after a successful save, Rejected on "Annuler" or Escape;
// closed while saving, it lets the save finish and gives no answer. An edited subject follows the
// later reads of the subjects' list (the service's answer after the store's): the fields the user
// left take them, those typed stay; it reads the list afresh at its opening, and a save waits for
// that read.
class MatiereDialog : public QDialog {
    Q_OBJECT
public:
    MatiereDialog(state::ProviderScope& scope, std::optional<Matiere> matiere, QString etablissementId,
                  QWidget* parent = nullptr);

    bool modeEdition() const { return matiere_.has_value(); }
    ui::TextField* champCode() const { return code_; }
    ui::TextField* champLibelle() const { return libelle_; }
    QPlainTextEdit* champObservations() const { return observations_; }
    QCheckBox* interrupteurActif() const { return actif_; }
    QString sousTitreActif() const;
    QPushButton* boutonAnnuler() const { return annuler_; }
    ui::BusyButton* boutonEnregistrer() const { return enregistrer_; }
    bool enregistrement() const { return occupe_; }

    void enregistrer();

private:
    void envoyer();
    void setOccupe(bool occupe);
    void reprendre(const Matiere& lue);
    kept_input::Values valeursSaisies() const;

    state::ProviderScope& scope_;
    std::optional<Matiere> matiere_;
    QString etablissementId_;
    bool occupe_ = false;
    kept_input::Fields gardes_;
    kept_input::FollowedRead lecture_;
    ui::TextField* code_;
    ui::TextField* libelle_;
    QPlainTextEdit* observations_;
    QCheckBox* actif_;
    QLabel* sousTitreActif_;
    QPushButton* annuler_;
    ui::BusyButton* enregistrer_;
};

} // namespace korvane
