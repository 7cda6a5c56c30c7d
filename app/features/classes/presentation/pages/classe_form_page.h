#pragma once

#include "core/errors/result.h"
#include "core/school_register/classe.h"
#include "core/widgets/kept_input.h"
#include "framework/state/async_value.h"
#include "framework/state/consumer_widget.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace korvane {

namespace ui {
class AppBar;
class BusyButton;
class TextField;
} // namespace ui

// Creates a class ("/classes/creer") or edits one ("/classes/<id>/modifier") through
// classeFormProvider; the super administrator picks the establishment, everybody else uses their own.
// A class edited is read afresh at the form's opening and followed: its later reads fill again the
// fields the user left, and a save waits for the read under way.
class ClasseFormPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    // Without an id: a new record; with one: that record, to edit.
    ClasseFormPage(state::ProviderScope& scope, std::optional<QString> classeId, QWidget* parent = nullptr);

    std::optional<QString> classeId() const { return classeId_; }

    // "chargement", "erreur" or "formulaire".
    QString etatCorps() const;
    QString texteErreur() const;
    ui::AppBar* appBar() const { return appBar_; }
    QToolButton* boutonFermer() const { return fermer_; }
    ui::TextField* champNom() const { return nom_; }
    ui::TextField* champAnnee() const { return annee_; }
    ui::TextField* champEffectif() const { return effectif_; }
    QComboBox* choixNiveau() const { return niveau_; }
    QComboBox* choixFiliere() const { return filiere_; }
    // Null unless the signed-in user is the super administrator.
    QComboBox* choixEtablissement() const { return etablissement_; }
    QLabel* texteEtablissement() const { return texteEtablissement_; }
    bool filiereVisible() const;
    bool etablissementVisible() const;
    QCheckBox* interrupteurActif() const { return actif_; }
    QPushButton* boutonAnnuler() const { return annuler_; }
    ui::BusyButton* boutonSoumettre() const { return soumettre_; }

    // The capacity field's check.
    static std::optional<QString> verifierEffectif(const QString& texte);

protected:
    void render() override;

private:
    // Each value of the class's read from the form's opening on: the first fills the form.
    void lire(const state::AsyncValue<Result<Classe>>& valeur);
    void remplir(const Classe& classe);
    // A later read of the class: the fields the user left take it, the others keep what was typed.
    void reprendre(const Classe& classe);
    kept_input::Values valeursSaisies() const;
    void remplirChamp(const QString& cle, const Classe& classe);
    QString texteLu(const QString& cle, const Classe& classe) const;
    void afficherEtablissements();
    void niveauChoisi();
    void afficherActif();
    void reagir();
    void appliquerErreursDeChamps();
    void soumettre();
    void envoyer();
    void aller(const QString& location);

    std::optional<QString> classeId_;
    bool superAdmin_ = false;
    bool initialise_ = false;
    std::optional<Classe> classeEditee_;
    std::optional<QString> etablissementChoisi_;
    kept_input::Fields gardes_;
    kept_input::FollowedRead lecture_;

    ui::AppBar* appBar_;
    QToolButton* fermer_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    QWidget* erreur_;
    QLabel* texteErreur_;
    QWidget* formulaire_;
    ui::TextField* nom_;
    ui::TextField* annee_;
    ui::TextField* effectif_;
    QComboBox* niveau_;
    QWidget* blocFiliere_;
    QComboBox* filiere_;
    QWidget* blocEtablissement_ = nullptr;
    QComboBox* etablissement_ = nullptr;
    QProgressBar* chargementEtablissements_ = nullptr;
    QLabel* texteEtablissement_ = nullptr;
    QLabel* erreurEtablissement_ = nullptr;
    QWidget* blocActif_ = nullptr;
    QCheckBox* actif_ = nullptr;
    QLabel* sousTitreActif_ = nullptr;
    QPushButton* annuler_;
    ui::BusyButton* soumettre_;
};

} // namespace korvane
