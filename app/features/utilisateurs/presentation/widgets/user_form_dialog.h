#pragma once

#include "core/widgets/kept_input.h"
#include "features/utilisateurs/domain/entities/app_user.h"
#include "features/utilisateurs/presentation/widgets/mot_de_passe_dialog.h"

#include <QDialog>
#include <QPointer>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace korvane {

namespace state {
class ProviderScope;
}
namespace ui {
class BusyButton;
class TextField;
} // namespace ui
class UserFormState;

// "Nouveau compte" (no account) or "Modifier le compte". It reacts to the changes of
// userFormProvider after it opened, never to the state it finds: a shown password opens the
// password dialog, a saved modification closes it, a failure shows a red snack bar and keeps
// what was typed. It cannot be closed while an action runs. An account edited is read afresh at
// the dialog's opening and followed: the fields the user left take the later reads, those typed
// stay, and a save waits for the read under way.
class UserFormDialog : public QDialog {
    Q_OBJECT
public:
    UserFormDialog(state::ProviderScope& scope, std::optional<AppUser> user, QWidget* parent = nullptr);

    bool estCreation() const { return !user_; }
    ui::TextField* champEmail() const { return email_; }
    ui::TextField* champPrenom() const { return prenom_; }
    ui::TextField* champNom() const { return nom_; }
    ui::TextField* champTelephone() const { return telephone_; }
    QComboBox* roles() const { return roles_; }
    // Null in a modification; hidden while the list is missing, failed or empty.
    QComboBox* etablissements() const { return etablissements_; }
    QProgressBar* chargementEtablissements() const { return chargement_; }
    QCheckBox* compteActif() const { return actif_; }
    QLabel* sousTitreActif() const { return sousTitreActif_; }
    QPushButton* boutonReinitialiser() const { return reinitialiser_; }
    QPushButton* boutonFermer() const { return fermer_; }
    ui::BusyButton* boutonValider() const { return valider_; }
    MotDePasseDialog* dialogueMotDePasse() const { return motDePasse_; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void soumettre();
    void envoyer();
    void reprendre(const AppUser& lu);
    void reagir(const UserFormState& etat);
    void montrerEtablissements();

    state::ProviderScope& scope_;
    std::optional<AppUser> user_;
    bool envoi_ = false;
    ui::TextField* email_;
    ui::TextField* prenom_;
    ui::TextField* nom_;
    ui::TextField* telephone_;
    QComboBox* roles_;
    QComboBox* etablissements_ = nullptr;
    QLabel* libelleEtablissement_ = nullptr;
    QProgressBar* chargement_ = nullptr;
    QCheckBox* actif_ = nullptr;
    QLabel* sousTitreActif_ = nullptr;
    QPushButton* reinitialiser_ = nullptr;
    QPushButton* fermer_;
    ui::BusyButton* valider_;
    QPointer<MotDePasseDialog> motDePasse_;
    kept_input::Fields gardes_;
    kept_input::FollowedRead lecture_;
};

} // namespace korvane
