#pragma once

#include "core/errors/failures.h"
#include "core/school_register/eleve.h"
#include "core/widgets/kept_input.h"
#include "features/eleves/presentation/providers/eleve_form_notifier.h"
#include "features/eleves/presentation/widgets/image_picker.h"
#include "features/eleves/presentation/widgets/parent_form_section.h"
#include "framework/state/consumer_widget.h"

#include <QDate>
#include <QDateTime>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class QToolButton;
class QVBoxLayout;

namespace korvane {

namespace ui {
class AppBar;
class BusyButton;
class TextField;
} // namespace ui

// Enrols a student ("/inscriptions/creer") or edits one ("/inscriptions/:id/modifier"). The form
// is checked on submission only; the outcome comes back through eleveFormProvider. A student
// edited is read afresh at the form's opening, whichever page opened it, and a save waits for
// that read.
class EleveFormPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    // Without an id: a new record; with one: that record, to edit.
    EleveFormPage(state::ProviderScope& scope, std::optional<QString> eleveId, QWidget* parent = nullptr);

    std::optional<QString> eleveId() const { return eleveId_; }
    bool modification() const { return eleveId_.has_value(); }

    // For tests and the walk-through.
    ui::AppBar* appBar() const { return appBar_; }
    // "chargement", "erreur" or "formulaire".
    QString etatCorps() const;
    QString messageCorps() const;
    ui::TextField* champ(const QString& cle) const;
    QLabel* erreurDate() const { return erreurDate_; }
    QLabel* erreurParents() const { return erreurParents_; }
    QPushButton* boutonDateNaissance() const { return dateNaissance_; }
    QPushButton* boutonDateInscription() const { return dateInscription_; }
    QComboBox* sexe() const { return sexe_; }
    QComboBox* statut() const { return statut_; }
    QComboBox* classe() const { return classe_; }
    QToolButton* boutonNouvelleClasse() const { return nouvelleClasse_; }
    QLabel* messageClasses() const { return messageClasses_; }
    QPushButton* boutonAjouterParent() const { return ajouterParent_; }
    QPushButton* boutonCamera() const { return camera_; }
    QPushButton* boutonGalerie() const { return galerie_; }
    QToolButton* boutonSupprimerPhoto() const { return supprimerPhoto_; }
    QPushButton* boutonAnnuler() const { return annuler_; }
    ui::BusyButton* boutonSoumettre() const { return soumettre_; }
    QTextEdit* observations() const { return observations_; }
    const std::vector<ParentFormSection*>& sections() const { return sections_; }
    const std::vector<ParentFormData>& parents() const { return parents_; }
    std::optional<QDateTime> dateNaissanceChoisie() const { return dateNaissanceValeur_; }
    QDateTime dateInscriptionChoisie() const { return dateInscriptionValeur_; }
    std::optional<QString> classeChoisie() const { return classeId_; }
    std::optional<QString> photo() const { return photo_; }
    QString derniereNavigation() const { return derniereNavigation_; }

    void choisirDateNaissance();
    void choisirDateInscription();
    void choisirImage(SourceImage source);
    void ouvrirNouvelleClasse();
    void ajouterParent();
    void setPrincipal(int index);
    void retirerParent(int index);
    void soumettre();

protected:
    void render() override;

private:
    void envoyer();
    QWidget* construireFormulaire();
    QWidget* carte(const QString& titre, const QString& icone, QWidget* contenu,
                   QLabel** titreLabel = nullptr, QWidget* action = nullptr);
    QWidget* carteEtatCivil();
    QWidget* carteScolarite();
    void initialiserDepuisEleve(const Eleve& eleve);
    // A later read of the record: the fields the user left take it, the others keep what was typed.
    void reprendreDepuisEleve(const Eleve& eleve);
    kept_input::Values valeursSaisies() const;
    void remplirChamp(const QString& cle, const Eleve& eleve);
    // The record's value of a field, as its line under the field names it.
    QString texteLu(const QString& cle, const Eleve& eleve) const;
    QLabel* noteGardee(const QString& cle);
    void reconstruireParents();
    void afficherPhoto();
    void afficherDates();
    void afficherClasses();
    void appliquerErreurs(const FieldErrors& erreurs);
    void surEtat(const EleveFormState& etat);
    void aller(const QString& location);
    void setSoumission(bool enCours);

    std::optional<QString> eleveId_;
    bool initialise_ = false;
    bool initialisationPrevue_ = false;
    std::optional<Eleve> eleveCharge_;
    // By field: the value of the latest read, and the one each field showed before the user
    // changed it.
    // What the fields show of the reads, and the user's input kept over them.
    kept_input::Fields gardes_;
    kept_input::FollowedRead lecture_;
    // Saved: the page leaves, and follows the record no more.
    bool enregistre_ = false;
    // This form sent the save under way: another form's outcome (left before its answer) is not its own.
    bool envoye_ = false;

    std::optional<QDateTime> dateNaissanceValeur_;
    Sexe sexeValeur_ = Sexe::masculin;
    std::optional<QString> classeId_;
    StatutEleve statutValeur_ = StatutEleve::inscrit;
    QDateTime dateInscriptionValeur_;
    std::optional<QString> photo_;
    std::vector<ParentFormData> parents_;
    FieldErrors erreurs_;
    std::optional<EleveFormState> etatAffiche_;
    QString derniereNavigation_;

    ui::AppBar* appBar_;
    QStackedWidget* pile_;
    QLabel* chargement_;
    QLabel* erreurCorps_;
    ui::TextField* nom_;
    ui::TextField* prenoms_;
    ui::TextField* lieuNaissance_;
    ui::TextField* nationalite_;
    QPushButton* dateNaissance_;
    QLabel* erreurDate_;
    QComboBox* sexe_;
    QComboBox* statut_;
    QPushButton* dateInscription_;
    QStackedWidget* zoneClasses_;
    QProgressBar* chargementClasses_;
    QLabel* messageClasses_;
    QComboBox* classe_;
    QToolButton* nouvelleClasse_;
    QLabel* avatar_;
    QPushButton* camera_;
    QPushButton* galerie_;
    QToolButton* supprimerPhoto_;
    QLabel* titreParents_;
    QPushButton* ajouterParent_;
    QVBoxLayout* listeParents_;
    std::vector<ParentFormSection*> sections_;
    QLabel* erreurParents_;
    QTextEdit* observations_;
    QPushButton* annuler_;
    ui::BusyButton* soumettre_;
};

} // namespace korvane
